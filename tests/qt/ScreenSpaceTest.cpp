#include <gtest/gtest.h>

#include "platform/qt/ScreenSpace.h"

using tervala::Point;
using tervala::Rect;
using tervala::qt::ScreenSpace;

namespace {

struct Case {
    const char* scene;
    QRectF primary;
    Rect system;
    QRectF qt;
};

class ScreenSpaceTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenSpaceTest, RectanglesCorrespondBothWays) {
    const Case& c = GetParam();
    const ScreenSpace space(c.primary);
    EXPECT_EQ(space.toQt(c.system), c.qt) << c.scene;
    EXPECT_EQ(space.toSystem(c.qt), c.system) << c.scene;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenSpaceTest,
    ::testing::Values(
        Case{"a panel low on the primary screen",
             {0, 0, 1280, 800},
             {100, 20, 50, 30},
             {100, 750, 50, 30}},
        Case{"the whole primary screen", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {0, 0, 1280, 800}},
        Case{"a taller screen right of the primary reaches below its bottom",
             {0, 0, 1280, 800},
             {1280, -280, 1920, 1080},
             {1280, 0, 1920, 1080}},
        Case{"a primary screen that does not start at Qt's origin",
             {100, 50, 1000, 700},
             {0, 0, 10, 10},
             {100, 740, 10, 10}}));

TEST(ScreenSpace, PointsCountFromThePrimaryScreensBottomLeft) {
    const ScreenSpace space(QRectF(0, 0, 1280, 800));
    EXPECT_EQ(space.toSystem(QPointF(10, 790)), (Point{10, 10}));
    EXPECT_EQ(space.toSystem(QPointF(0, 0)), (Point{0, 800}));
}

}  // namespace
