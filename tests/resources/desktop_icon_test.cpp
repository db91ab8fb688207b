// The small renderings of the desktop icon are sharp: across the board every
// pixel is wholly the frame, the floor, a block or the transparent margin,
// never a blend of two of them on an edge that falls between pixels.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

namespace {

struct Rendering {
    int size;
    // Pixel rows through the top and the bottom row of blocks, pixel columns
    // through the first two columns of cells.
    std::vector<int> rows, columns;
};

// What a pixel of the board is, or "" when it blends two of them.
std::string kindOf(QRgb pixel) {
    if (qAlpha(pixel) == 0) return "margin";
    if (qAlpha(pixel) != 255 || qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)) return "";
    const int grey = qRed(pixel);
    if (grey <= 0x30) return "frame";
    if (grey >= 0x6d && grey <= 0x6f) return "floor";
    if (grey >= 0xe0) return "block";
    return "";
}

class DesktopIcon : public ::testing::TestWithParam<Rendering> {};

TEST_P(DesktopIcon, EdgesLieOnWholePixels) {
    const Rendering &r = GetParam();
    const QString file = QStringLiteral(RUVO_DESKTOP_ICONS "/%1.png").arg(r.size);
    const QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(r.size, r.size)) << file.toStdString();
    for (int y : r.rows)
        for (int x = 0; x < r.size; ++x)
            EXPECT_NE(kindOf(image.pixel(x, y)), "") << "blended pixel at " << x << ", " << y << ": "
                                                     << QColor::fromRgba(image.pixel(x, y)).name(QColor::HexArgb).toStdString();
    for (int x : r.columns)
        for (int y = 0; y < r.size; ++y)
            EXPECT_NE(kindOf(image.pixel(x, y)), "") << "blended pixel at " << x << ", " << y << ": "
                                                     << QColor::fromRgba(image.pixel(x, y)).name(QColor::HexArgb).toStdString();
}

INSTANTIATE_TEST_SUITE_P(SmallSizes, DesktopIcon,
                         ::testing::Values(Rendering{16, {2, 3, 11, 12}, {1, 2, 4, 5}},
                                           Rendering{22, {3, 4, 5, 15, 16, 17}, {1, 2, 3, 5, 6, 7}},
                                           Rendering{24, {4, 5, 6, 16, 17, 18}, {2, 3, 4, 6, 7, 8}}),
                         [](const auto &info) { return std::to_string(info.param.size) + "px"; });

}  // namespace
