#pragma once

#include <string>

#include "mt/Precision.h"

namespace mt {

struct EngineOptions {
    // The decoder's weights; int8 and fp16 halve or quarter the bytes each step reads.
    Precision precision = Precision::i8;
    int beamSize = 1;
    bool loopGuard = true;
    // The pair asked for, checked against what the model's tokenizer_config.json declares.
    std::string sourceLanguage = "ko";
    std::string targetLanguage = "en";
    // Threads a translation shares its large products among, the caller's included; 0 takes the
    // cores there are, at most four. Idle threads sleep.
    int threads = 0;
};

}  // namespace mt
