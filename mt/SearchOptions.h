#pragma once

namespace mt {

// How hypotheses are searched; the defaults are Hugging Face's generate() for Marian, plus the
// loop guard.
struct SearchOptions {
    int beamSize = 1;  // 1 is greedy
    float lengthPenalty = 1.0F;
    // Stops a hypothesis once it repeats the same 1–4-token sequence more than 4 times in a row.
    bool loopGuard = true;
};

// At most this many output tokens (the start token not counted); the last one is forced to </s>.
constexpr int maxOutputLength(int sourceLength) {
    constexpr int cap = 256;
    return sourceLength * 2 + 10 < cap ? sourceLength * 2 + 10 : cap;
}

}  // namespace mt
