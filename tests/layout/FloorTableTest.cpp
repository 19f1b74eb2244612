#include "layout/FloorTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/CaseName.h"
#include "testing/TempFolder.h"

namespace tervala::testing {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

TEST(FloorTableTest, EveryIncludeOfTheTreeKeepsToTheFloorsOfTheArchitecture) {
    const char* source = std::getenv("TERVALA_SOURCE_DIR");
    if (!source) {
        GTEST_SKIP() << "TERVALA_SOURCE_DIR is not set; run through ctest to check the tree";
    }
    const FloorTable table = FloorTable::parse(contents(fs::path(source) / "docs/architecture.md"));
    ASSERT_GT(table.size(), 10u);
    const std::vector<std::string> violations = table.violations(source);
    EXPECT_TRUE(violations.empty()) << "includes the floors do not allow:" << listed(violations);
}

// A small tree with one floor over another, to show what the check catches.
constexpr const char* smallTable = R"(# Architecture
## Floors

| Floor | Folder | May include |
|---|---|---|
| ground | `support` | standard library |
| ports | `platform` | `support`, standard library |
| backends | `platform/sim` | `platform`, `support`, standard library, ICU |
| backends | `platform/posix` | `platform`, standard library, system headers |
| top | `tools` | `Tervala/*`, `platform`, `platform/*`, any library |

## Later
| x | `tests` | every folder |
)";

struct Case {
    const char* name;
    const char* file;
    const char* text;
    const char* violation;  // empty when the include is allowed
};

class FloorTableCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(FloorTableCaseTest, FlagsOnlyWhatTheTableDoesNotAllow) {
    const Case& c = GetParam();
    TempFolder tree;
    tree.write("support/Task.h", "#pragma once\n");
    tree.write("platform/Loop.h", "#include \"support/Task.h\"\n");
    tree.write("platform/sim/SimLoop.h", "#include \"platform/Loop.h\"\n#include <vector>\n");
    tree.write(c.file, c.text);
    const std::vector<std::string> found = FloorTable::parse(smallTable).violations(tree.path);
    if (std::string(c.violation).empty()) {
        EXPECT_TRUE(found.empty()) << listed(found);
    } else {
        ASSERT_EQ(found.size(), 1u) << listed(found);
        EXPECT_EQ(found[0], c.violation);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , FloorTableCaseTest,
    ::testing::Values(
        Case{"DownwardOrBesideIsAllowed", "platform/sim/SimTask.cpp",
             "#include \"SimLoop.h\"\n#include \"support/Task.h\"\n"
             "  #  include <unicode/uchar.h>\n",
             ""},
        Case{"UpwardIsFlagged", "support/Spawn.cpp", "#include \"platform/Loop.h\"\n",
             "support/Spawn.cpp: \"platform/Loop.h\" (support -> platform)"},
        Case{"AcrossBackendsIsFlagged", "platform/posix/Files.cpp",
             "#include \"platform/sim/SimLoop.h\"\n",
             "platform/posix/Files.cpp: \"platform/sim/SimLoop.h\" (platform/posix -> "
             "platform/sim)"},
        Case{"AFolderWithoutARowIsFlagged", "Tervala/main.cpp", "int main() {}\n",
             "Tervala/main.cpp: the folder has no floor"},
        Case{"ALibraryTheFloorMayNotUseIsFlagged", "platform/Menu.h", "#include <sys/mman.h>\n",
             "platform/Menu.h: <sys/mman.h> (system headers)"},
        Case{"AQtHeaderIsQtsEvenWithoutAModule", "platform/Menu.h", "#include <QMenu>\n",
             "platform/Menu.h: <QMenu> (Qt)"},
        Case{"AWildcardCoversTheFloorsInside", "tools/main.cpp",
             "#include \"platform/sim/SimLoop.h\"\n#include <CLI/CLI.hpp>\n", ""},
        Case{"AnIncludeOfNoFileInTheTreeIsALibrarys", "platform/Font.h", "#include \"hb.h\"\n", ""},
        Case{"RowsOutsideTheSectionAreNotFloors", "tests/SomeTest.cpp", "int x;\n",
             "tests/SomeTest.cpp: the folder has no floor"}),
    CaseName());

}  // namespace
}  // namespace tervala::testing
