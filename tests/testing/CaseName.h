#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tervala::testing {

// The one way a table of cases names its rows: each case carries a name, which becomes the
// test's, so that names read well and stay the same from build to build.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace tervala::testing
