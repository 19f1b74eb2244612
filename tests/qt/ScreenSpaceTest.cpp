#include <gtest/gtest.h>

#include "platform/qt/ScreenSpace.h"
#include "testing/CaseName.h"

using tervala::Point;
using tervala::Rect;
using tervala::qt::ScreenSpace;

namespace {

struct Case {
    const char* name;
    QRectF primary;
    Rect system;
    QRectF qt;
};

class ScreenSpaceTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenSpaceTest, RectanglesCorrespondBothWays) {
    const Case& c = GetParam();
    const ScreenSpace space(c.primary);
    EXPECT_EQ(space.toQt(c.system), c.qt) << c.name;
    EXPECT_EQ(space.toSystem(c.qt), c.system) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenSpaceTest,
    ::testing::Values(
        Case{"APanelLowOnThePrimaryScreen",
             {0, 0, 1280, 800},
             {100, 20, 50, 30},
             {100, 750, 50, 30}},
        Case{"TheWholePrimaryScreen", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {0, 0, 1280, 800}},
        Case{"ATallerScreenRightOfThePrimaryReachesBelowItsBottom",
             {0, 0, 1280, 800},
             {1280, -280, 1920, 1080},
             {1280, 0, 1920, 1080}},
        Case{"APrimaryScreenThatDoesNotStartAtQtsOrigin",
             {100, 50, 1000, 700},
             {0, 0, 10, 10},
             {100, 740, 10, 10}}),
    tervala::testing::CaseName());

TEST(ScreenSpace, PointsCountFromThePrimaryScreensBottomLeft) {
    const ScreenSpace space(QRectF(0, 0, 1280, 800));
    EXPECT_EQ(space.toSystem(QPointF(10, 790)), (Point{10, 10}));
    EXPECT_EQ(space.toSystem(QPointF(0, 0)), (Point{0, 800}));
}

}  // namespace
