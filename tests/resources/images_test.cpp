// The key piece's picture, the program icon and the standard cursor read
// back from the program's compiled resources.
#include <gtest/gtest.h>

#include <cstring>

#include "resource.h"
#include "src/internal.h"
#include "testing.h"

namespace {

HINSTANCE module() { return winapi::testing::instance(); }

TEST(Picture, IsOneBitDeepAndHasItsSize) {
    HBITMAP picture = LoadBitmapA(module(), MAKEINTRESOURCE(IDB_KEY));
    ASSERT_TRUE(picture);
    BITMAP record;
    std::memset(&record, 0xff, sizeof record);
    ASSERT_EQ(GetObjectA(picture, sizeof record, &record), int(sizeof(BITMAP)));
    EXPECT_EQ(record.bmType, 0);
    EXPECT_EQ(record.bmWidth, 150);
    EXPECT_EQ(record.bmHeight, 150);
    EXPECT_EQ(record.bmWidthBytes, 20);
    EXPECT_EQ(record.bmPlanes, 1);
    EXPECT_EQ(record.bmBitsPixel, 1);
    EXPECT_EQ(record.bmBits, nullptr);

    // Too small a buffer fails and leaves it alone; without one the call tells the size.
    std::memset(&record, 0, sizeof record);
    EXPECT_EQ(GetObjectA(picture, sizeof record - 1, &record), 0);
    EXPECT_EQ(record.bmWidth, 0);
    EXPECT_EQ(GetObjectA(picture, 0, nullptr), int(sizeof(BITMAP)));
    DeleteObject(picture);
}

TEST(Picture, BlackLinesOnWhiteInAThinFrame) {
    HBITMAP picture = LoadBitmapA(module(), MAKEINTRESOURCE(IDB_KEY));
    auto *bitmap = static_cast<winapi::BitmapObject *>(winapi::gdiObject(picture));
    ASSERT_TRUE(bitmap);
    const QImage &image = bitmap->image;
    ASSERT_EQ(image.format(), QImage::Format_Mono);
    EXPECT_EQ(image.color(0), qRgb(0, 0, 0));
    EXPECT_EQ(image.color(1), qRgb(255, 255, 255));

    // The frame runs round the edge, with white inside it; the rows are the
    // right way up (the key's bow sits in the upper left, its bit lower right).
    int black = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) black += image.pixelIndex(x, y) == 0;
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(image.pixelIndex(i, 0), 0);
        EXPECT_EQ(image.pixelIndex(i, 149), 0);
        EXPECT_EQ(image.pixelIndex(0, i), 0);
        EXPECT_EQ(image.pixelIndex(149, i), 0);
    }
    for (int i = 2; i < 148; ++i) {
        EXPECT_EQ(image.pixelIndex(i, 2), 1) << "a thin frame, white inside it";
        EXPECT_EQ(image.pixelIndex(2, i), 1) << "a thin frame, white inside it";
    }
    EXPECT_GT(black, 2000) << "a drawing, not an empty frame";
    EXPECT_LT(black, 150 * 150 / 3) << "lines, not areas";
    auto blackIn = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += image.pixelIndex(x, y) == 0;
        return count;
    };
    EXPECT_GT(blackIn(10, 10, 75, 75), 0);
    EXPECT_GT(blackIn(75, 75, 140, 140), 0);
    EXPECT_EQ(blackIn(100, 10, 140, 50), 0) << "the upper right corner stays empty";
    DeleteObject(picture);
}

TEST(Picture, MissingBitmapGivesNull) {
    EXPECT_EQ(LoadBitmapA(module(), MAKEINTRESOURCE(IDB_KEY + 1)), nullptr);
    EXPECT_EQ(LoadBitmapA(module(), "KEY"), nullptr);
    EXPECT_EQ(LoadBitmapA(module(), MAKEINTRESOURCE(IDI_RUVO)), nullptr) << "an icon is not a bitmap";
    // "#300" is the number, as for the real call.
    HBITMAP picture = LoadBitmapA(module(), "#300");
    EXPECT_NE(picture, nullptr);
    DeleteObject(picture);
}

TEST(Icon, ThreeImagesLargestFirst) {
    HICON icon = LoadIconA(module(), MAKEINTRESOURCE(IDI_RUVO));
    winapi::IconObject *object = winapi::iconObject(icon);
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->isCursor);
    ASSERT_EQ(object->images.size(), 3u);
    // 32 x 32 in 16 colours, 32 x 32 monochrome, 16 x 16 in 16 colours.
    EXPECT_EQ(object->images[0].size(), QSize(32, 32));
    EXPECT_EQ(object->images[1].size(), QSize(32, 32));
    EXPECT_EQ(object->images[2].size(), QSize(16, 16));
    for (const QImage &image : object->images) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QRgb pixel = image.pixel(x, y);
                EXPECT_EQ(qAlpha(pixel), 255) << "every pixel is opaque";
            }
    }
    // Icons are shared: loading again gives the same handle.
    EXPECT_EQ(LoadIconA(module(), MAKEINTRESOURCE(IDI_RUVO)), icon);
    EXPECT_FALSE(object->icon().isNull());
}

TEST(Icon, ColourImageShowsTheFirstStartPosition) {
    const QImage image = winapi::iconObject(LoadIconA(module(), MAKEINTRESOURCE(IDI_RUVO)))->images[0];
    // Cells of 6 pixels, the board of 5 x 4 centred: columns from x = 1, rows from y = 4.
    // Row by row, '#' is a block, '.' a free cell, 'K' the key piece.
    const char *const blocks[4] = {"#####", ".##KK", ".##KK", "#####"};
    int keyBlack = 0;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col) {
            const QRgb centre = image.pixel(1 + col * 6 + 2, 4 + row * 6 + 2);
            const char cell = blocks[row][col];
            if (cell == 'K') continue;
            EXPECT_EQ(centre, cell == '#' ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << "cell " << col << ", " << row;
        }
    // The key piece (columns 3-4, rows 1-2) is white with a black mark.
    for (int y = 10; y < 21; ++y)
        for (int x = 19; x < 30; ++x) keyBlack += image.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_GT(keyBlack, 5);
    EXPECT_LT(keyBlack, 60);
    EXPECT_EQ(image.pixel(19, 10), qRgb(255, 255, 255));
    // Blocks are separated by black: between block 5 (column 2) and the key piece.
    EXPECT_EQ(image.pixel(18, 12), qRgb(0, 0, 0));
}

TEST(Icon, MissingIconGivesNull) {
    EXPECT_EQ(LoadIconA(module(), MAKEINTRESOURCE(IDI_RUVO + 1)), nullptr);
    EXPECT_EQ(LoadIconA(module(), MAKEINTRESOURCE(IDB_KEY)), nullptr) << "a bitmap is not an icon";
    EXPECT_EQ(winapi::iconObject(nullptr), nullptr);
    int notAnIcon = 0;
    EXPECT_EQ(winapi::iconObject(reinterpret_cast<HICON>(&notAnIcon)), nullptr);
}

TEST(Cursor, TheStandardArrow) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    winapi::IconObject *object = winapi::iconObject(arrow);
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->isCursor);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(32513)), nullptr) << "only the arrow is provided";
    EXPECT_EQ(LoadCursorA(module(), IDC_ARROW), nullptr) << "the module has no cursors";
}

}  // namespace
