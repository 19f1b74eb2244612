#include "tools/DemoCommand.h"

#include <iostream>

#include "Tervala/run/TextRules.h"
#include "Tervala/support/Utf16.h"

namespace tervala::tools {

namespace {

int runDemo() {
    const std::u16string field = u"Dear team,\n안녕하세요";
    const TextRange caret{static_cast<std::int64_t>(field.size()), 0};
    const TextRange segment = TextRules::targetRange(field, caret);
    std::cout << "field:   " << utf8(field) << "\n";
    std::cout << "segment: " << utf8(field.substr(static_cast<std::size_t>(segment.location),
                                                  static_cast<std::size_t>(segment.length)))
              << " (Hangul: " << (TextRules::containsHangul(field) ? "yes" : "no") << ")\n";
    return 0;
}

}  // namespace

void addDemoCommand(CLI::App& app, int& exitCode) {
    auto* demo = app.add_subcommand("demo", "A short run on the simulated desktop");
    demo->callback([&exitCode] { exitCode = runDemo(); });
}

}  // namespace tervala::tools
