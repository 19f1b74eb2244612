// The engine's side of the side-by-side race (bench/mt/side_by_side.py): loads a model folder,
// then for each line read on stdin translates it as EngineBench does and answers one line,
// "<milliseconds>\t<output ids>", so the driver can time both engines on the same line in turn.
//
// usage: EngineLineServer FOLDER fp32|fp16|int8 BEAMS THREADS
#include <chrono>
#include <iostream>
#include <map>
#include <string>

#include "mt/Engine.h"

namespace {

int serve(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: EngineLineServer FOLDER fp32|fp16|int8 BEAMS THREADS\n";
        return 2;
    }
    static const std::map<std::string, mt::Precision> precisions = {
        {"fp32", mt::Precision::f32}, {"fp16", mt::Precision::f16}, {"int8", mt::Precision::i8}};
    const auto precision = precisions.find(argv[2]);
    if (precision == precisions.end()) {
        std::cerr << "unknown precision " << argv[2] << "\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    // The peer has no loop guard, so neither side may stop a repeating line early.
    auto loaded = mt::Engine::load(argv[1], {.precision = precision->second,
                                             .beamSize = std::stoi(argv[3]),
                                             .loopGuard = false,
                                             .threads = std::stoi(argv[4])});
    if (!loaded) {
        std::cerr << loaded.error().message() << "\n";
        return 1;
    }
    const mt::Engine& engine = loaded.value();
    engine.warmUp();
    std::cout << "ready\t"
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           started)
                     .count()
              << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<mt::Hypothesis> output = engine.generate({engine.sourceIds(line)});
        const std::string english = engine.tokenizer().decode(output.front().ids);
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::cout << milliseconds << "\t" << output.front().ids.size() << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return serve(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
