#include <gtest/gtest.h>

#include "platform/qt/QtImage.h"

using tervala::Color;
using tervala::VectorImage;
using tervala::VectorPath;
using tervala::qt::QtImage;

namespace {

// A 10-point square with a dot in its lower left corner, in the y-up space the core draws in.
VectorImage dotInTheLowerLeft(double alpha, bool isTemplate) {
    VectorPath dot;
    dot.appendOvalInRect({0, 0, 4, 4});
    VectorImage drawing{.size = {10, 10}, .isTemplate = isTemplate};
    drawing.steps.push_back({.path = dot,
                             .paint = VectorImage::Step::Paint::fill,
                             .color = Color{Color::Named::black, alpha}});
    return drawing;
}

TEST(QtImage, AnUnflippedDrawingKeepsItsLowerLeftAtTheBottom) {
    const QImage image = QtImage(dotInTheLowerLeft(1, false)).render(2, Qt::black);
    ASSERT_EQ(image.size(), QSize(20, 20));
    EXPECT_GT(image.pixelColor(4, 16).alpha(), 200) << "the dot is at the bottom";
    EXPECT_EQ(image.pixelColor(4, 3).alpha(), 0) << "nothing at the top";
}

TEST(QtImage, ATemplateTakesTheInkAndKeepsOnlyItsAlpha) {
    const QImage busy = QtImage(dotInTheLowerLeft(0.4, true)).render(2, QColor(255, 255, 255));
    const QColor pixel = busy.pixelColor(4, 16);
    EXPECT_NEAR(pixel.alphaF(), 0.4, 0.02);
    EXPECT_EQ(pixel.red(), 255);
    const QImage idle = QtImage(dotInTheLowerLeft(1, true)).render(2, QColor(255, 255, 255));
    EXPECT_NEAR(idle.pixelColor(4, 16).alphaF(), 1.0, 0.02);
}

// A thin line off the pixel grid would be two rows of grey at 16 pixels; it is one solid run.
TEST(QtImage, AThinLineAtTraySizeLiesOnWholePixels) {
    VectorPath line;
    line.moveTo({2, 11.8});
    line.lineTo({16, 11.8});
    VectorImage drawing{.size = {18, 18}};
    drawing.steps.push_back({.path = line,
                             .paint = VectorImage::Step::Paint::stroke,
                             .color = Color{Color::Named::black, 1},
                             .lineWidth = 1.9});
    const QImage image = QtImage(drawing).render(16.0 / 18, Qt::black);
    int solidRows = 0;
    int greyRows = 0;
    for (int row = 0; row < image.height(); ++row) {
        const int alpha = image.pixelColor(8, row).alpha();
        solidRows += alpha > 240 ? 1 : 0;
        greyRows += alpha > 15 && alpha <= 240 ? 1 : 0;
    }
    EXPECT_EQ(solidRows, 2);
    EXPECT_EQ(greyRows, 0);
}

TEST(QtImage, TheIconIsSharpAtTheTraysSizes) {
    const QIcon icon = QtImage(dotInTheLowerLeft(1, true)).icon(Qt::black);
    for (const int side : {16, 22, 32}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
    }
}

}  // namespace
