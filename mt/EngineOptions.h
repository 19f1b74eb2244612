#pragma once

#include <functional>
#include <string>

#include "mt/Precision.h"

namespace mt {

struct EngineOptions {
    // The decoder's weights; int8 and fp16 halve or quarter the bytes each step reads.
    Precision precision = Precision::i8;
    int beamSize = 1;
    bool loopGuard = true;
    // Greedy search reads only a shortlist of the output layer, falling back to all of it where
    // the best id is not clearly ahead (OutputShortlist). Off: its margin is measured, not proven.
    bool outputShortlist = false;
    // Greedy search over fp32 or fp16 weights estimates the output layer in int8 and reads only
    // the rows whose proven error bound leaves them a chance (OutputPrescore): the ids are the
    // whole layer's by construction. Off: every row of the layer is read at every step.
    bool outputPrescore = true;
    // The pair asked for, checked against what the model's tokenizer_config.json declares.
    std::string sourceLanguage = "ko";
    std::string targetLanguage = "en";
    // Threads a translation shares its large products among, the caller's included; 0 takes the
    // cores there are, at most four. Idle threads sleep.
    int threads = 0;
    // Where the engine says what the user may want to know but that does not stop it (converted
    // weights that could not be kept, say); empty: standard error.
    std::function<void(const std::string&)> log;
};

}  // namespace mt
