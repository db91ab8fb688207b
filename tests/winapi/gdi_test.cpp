// The pixels of the drawing calls, read back from the retained image.
#include <string>

#include "src/internal.h"
#include "window_fixture.h"

namespace {

// Runs the drawing in a paint of a fresh window erased with the workspace
// grey and returns the top-left corner of what came out as rows of
// characters: '#' black, ' ' white, '.' untouched grey, '?' anything else.
class Gdi : public WindowTest {
protected:
    std::vector<std::string> draw(const std::function<void(HDC)> &drawing, int width, int height) {
        HWND window = shownDrawing(drawing);
        image = winapi::testing::clientImage(window);
        return rows(image, width, height);
    }

    static std::vector<std::string> rows(const QImage &image, int width, int height) {
        std::vector<std::string> result;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = image.pixel(x, y) & 0xffffff;
                row += pixel == 0 ? '#' : pixel == 0xffffff ? ' ' : pixel == 0x808080 ? '.' : '?';
            }
            result.push_back(row);
        }
        return result;
    }

    QImage image;
};

// StretchBlt of the source rectangle of picture onto dc, the arguments in
// StretchBlt's order, through a memory DC as the game draws its pictures.
void stretchBitmap(HDC dc, int x, int y, int width, int height, HBITMAP picture, int sx, int sy, int sw, int sh) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, picture);
    StretchBlt(dc, x, y, width, height, memory, sx, sy, sw, sh, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

TEST_F(Gdi, RectangleOutlinesRightAndBottomExclusiveAndFillsInside) {
    EXPECT_EQ(draw([](HDC dc) { Rectangle(dc, 1, 1, 6, 5); }, 8, 6),
              (std::vector<std::string>{
                  "........",
                  ".#####..",
                  ".#   #..",
                  ".#   #..",
                  ".#####..",
                  "........",
              }));
    // Corners given the other way round draw the same; a 1-wide rectangle is a line.
    EXPECT_EQ(draw([](HDC dc) { Rectangle(dc, 6, 5, 1, 1); Rectangle(dc, 7, 0, 8, 3); }, 8, 6),
              (std::vector<std::string>{
                  ".......#",
                  ".#####.#",
                  ".#   #.#",
                  ".#   #..",
                  ".#####..",
                  "........",
              }));
}

// Rows of 64 pixels and more take another route (the string store): a fill
// as large as a 4K screen sets every pixel of the clip and none outside,
// rows starting on any alignment (the odd width gives every other row a
// start between 16-byte boundaries).
TEST_F(Gdi, AFillOfLongRowsCoversItsClipExactly) {
    handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, -1, -1, 10000, 10000);
        EndPaint(window, &paint);
        return 0;
    };
    HWND window = shown();
    winapi::testing::setClientSize(window, 2301, 2003);
    UpdateWindow(window);
    handler = nullptr;  // the default paint: the erase with the grey class brush
    const RECT part{3, 1, 2300, 2003};
    InvalidateRect(window, &part, TRUE);
    UpdateWindow(window);
    const QImage image = winapi::testing::clientImage(window);
    ASSERT_EQ(image.size(), QSize(2301, 2003) * winapi::testing::clientScale(window));
    const QRect grey = QRect(3, 1, 2297, 2002);
    long long wrong = 0;
    for (int y = 0; y < 2003; ++y)
        for (int x = 0; x < 2301; ++x)
            if ((image.pixel(x, y) & 0xffffff) != (grey.contains(x, y) ? 0x808080u : 0u)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// Every other pixel of the outline inverted, in step with its top right
// corner; a second frame takes the first away, a frame one pixel thin keeps
// only its ends.
TEST_F(Gdi, DrawFocusRectInvertsADottedOutline) {
    EXPECT_EQ(draw([](HDC dc) {
                  Rectangle(dc, 0, 0, 10, 7);
                  const RECT frame{1, 1, 9, 6}, gone{11, 0, 14, 3}, thin{11, 4, 16, 5};
                  for (const RECT *r : {&frame, &gone, &gone, &thin}) EXPECT_TRUE(DrawFocusRect(dc, r));
              }, 16, 7),
              (std::vector<std::string>{
                  "##########......",
                  "# # # # ##......",
                  "##       #......",
                  "#       ##......",
                  "##       #.?...?",
                  "# # # # ##......",
                  "##########......",
              }));
    EXPECT_FALSE(DrawFocusRect(nullptr, nullptr));
}

TEST_F(Gdi, RectangleWithTheHollowBrushOrWithoutPen) {
    EXPECT_EQ(draw([](HDC dc) {
                  SelectObject(dc, GetStockObject(NULL_BRUSH));
                  Rectangle(dc, 0, 0, 4, 4);
                  HPEN none = CreatePen(PS_NULL, 1, 0);
                  SelectObject(dc, none);
                  SelectObject(dc, GetStockObject(BLACK_BRUSH));
                  Rectangle(dc, 5, 0, 9, 4);
                  SelectObject(dc, GetStockObject(BLACK_PEN));
                  DeleteObject(none);
              }, 10, 5),
              (std::vector<std::string>{
                  "####.###..",
                  "#..#.###..",
                  "#..#.###..",
                  "####......",
                  "..........",
              }));
}

// A line of length 0 at (5, 4): the pen's end alone.
void endDisc(HDC dc) {
    MoveToEx(dc, 5, 4, nullptr);
    LineTo(dc, 5, 4);
}

// What a pen of each width draws: each case's shape is drawn once per width
// with a solid black pen selected, and gives the same rows for each.
TEST_F(Gdi, PensDrawWithTheirWidthCentredOnTheLine) {
    const struct {
        const char *what;
        std::vector<int> widths;
        void (*shape)(HDC);
        std::vector<std::string> rows;
    } cases[] = {
        {"a wide rectangle is centred on the thin one, with round corners",
         {3},
         [](HDC dc) { Rectangle(dc, 2, 2, 9, 8); },
         {
             "...........",
             "..#######..",
             ".#########.",
             ".#########.",
             ".###   ###.",
             ".###   ###.",
             ".#########.",
             ".#########.",
             "..#######..",
             "...........",
         }},
        {"thin lines leave out their end point; width 0 is one pixel",
         {0, 1},
         [](HDC dc) {
             MoveToEx(dc, 1, 1, nullptr);
             LineTo(dc, 6, 1);  // right
             LineTo(dc, 6, 4);  // down, starting with the point the last line left out
             MoveToEx(dc, 4, 5, nullptr);
             LineTo(dc, 0, 5);  // left
             MoveToEx(dc, 0, 0, nullptr);
             LineTo(dc, 0, 0);  // nothing at all
         },
         {
             "........",
             ".######.",
             "......#.",
             "......#.",
             "........",
             ".####...",
         }},
        {"an L of a wide pen has round ends and a round join",
         {4},
         [](HDC dc) {
             MoveToEx(dc, 3, 3, nullptr);
             LineTo(dc, 12, 3);
             LineTo(dc, 12, 10);
         },
         {
             "................",
             "..###########...",
             ".#############..",
             ".#############..",
             "..############..",
             "..........####..",
             "..........####..",
             "..........####..",
             "..........####..",
             "..........####..",
             "..........####..",
             "...........##...",
             "................",
             "................",
         }},
        {"an odd width covers its width across the line",
         {5},
         [](HDC dc) {
             MoveToEx(dc, 4, 4, nullptr);
             LineTo(dc, 12, 4);
         },
         {
             ".................",
             ".................",
             "...###########...",
             "..#############..",
             "..#############..",
             "..#############..",
             "...###########...",
             ".................",
         }},
        // On the upper right the band reaches a pixel farther than half the
        // width; the rows are Windows' own.
        {"a slanted wide line is a polygon between its round ends",
         {4},
         [](HDC dc) {
             MoveToEx(dc, 3, 3, nullptr);
             LineTo(dc, 15, 7);
         },
         {
             "..................",
             "..##..............",
             ".######...........",
             ".#########........",
             "..###########.....",
             "..##############..",
             ".....############.",
             "........#########.",
             "...........#####..",
             "..................",
         }},
        // The disc lies in the box of the pen's width from (x - width / 2,
        // y - width / 2); the rows are Windows' own.
        {"a wide pen's end is a disc of the midpoint circle",
         {3},
         endDisc,
         {"...........", "...........", "...........", ".....#.....", "....###....", ".....#.....", "..........."}},
        {"a wide pen's end is a disc of the midpoint circle",
         {6},
         endDisc,
         {"...........", "....##.....", "...####....", "..######...", "..######...", "...####....", "....##....."}},
        {"a wide pen's end is a disc of the midpoint circle",
         {9},
         endDisc,
         {"....###....", "..#######..", "..#######..", ".#########.", ".#########.", ".#########.", "..#######.."}},
    };
    for (const auto &c : cases) {
        for (int width : c.widths) {
            SCOPED_TRACE(testing::Message() << c.what << ", width " << width);
            EXPECT_EQ(draw([&c, width](HDC dc) {
                          HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
                          HGDIOBJ old = SelectObject(dc, pen);
                          c.shape(dc);
                          SelectObject(dc, old);
                          DeleteObject(pen);
                      }, int(c.rows[0].size()), int(c.rows.size())),
                      c.rows);
            winapi::testing::reset();
        }
    }
}

// A 1-bit picture: white with a black border and a black cross, one pixel wide.
HBITMAP makePicture(int size, int crossX, int crossY) {
    QImage picture(size, size, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    picture.fill(1);
    for (int i = 0; i < size; ++i) {
        picture.setPixel(i, 0, 0);
        picture.setPixel(i, size - 1, 0);
        picture.setPixel(0, i, 0);
        picture.setPixel(size - 1, i, 0);
        picture.setPixel(crossX, i, 0);
        picture.setPixel(i, crossY, 0);
    }
    return static_cast<HBITMAP>(winapi::registerGdiObject(new winapi::BitmapObject(picture, 1)));
}

TEST_F(Gdi, ShrinkingAOneBitPictureKeepsEveryBlackLine) {
    HBITMAP picture = makePicture(150, 75, 40);
    draw([picture](HDC dc) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(memory, picture);
        ASSERT_NE(previous, nullptr);
        SetMapMode(dc, GetMapMode(dc));
        EXPECT_TRUE(StretchBlt(dc, 10, 20, 93, 93, memory, 0, 0, 150, 150, SRCCOPY));
        EXPECT_EQ(SelectObject(memory, previous), picture);
        DeleteDC(memory);
    }, 1, 1);
    // Source pixel s lands on (s * 93 + 46) / 150: the midpoint stepping of Windows.
    const int crossX = 10 + (75 * 93 + 46) / 150, crossY = 20 + (40 * 93 + 46) / 150;
    for (int y = 20; y < 113; ++y) {
        for (int x = 10; x < 103; ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xffffff;
            ASSERT_TRUE(pixel == 0 || pixel == 0xffffff) << x << "," << y;
            const bool line = x == 10 || x == 102 || y == 20 || y == 112 || x == crossX || y == crossY;
            EXPECT_EQ(pixel == 0, line) << x << "," << y;
        }
    }
    // Nothing outside the destination rectangle.
    EXPECT_EQ(image.pixel(9, 50), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(103, 50), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(50, 113), qRgb(128, 128, 128));
    DeleteObject(picture);
}

TEST_F(Gdi, StretchingRepeatsPixelsAndSameSizeCopiesExactly) {
    HBITMAP picture = makePicture(4, 1, 1);  // rows: ####, ##  -> #### / ##.# ...
    EXPECT_EQ(draw([picture](HDC dc) {
                  stretchBitmap(dc, 0, 0, 4, 4, picture, 0, 0, 4, 4);
                  stretchBitmap(dc, 5, 0, 8, 8, picture, 0, 0, 4, 4);
              }, 13, 8),
              (std::vector<std::string>{
                  "####.########",
                  "####.########",
                  "## #.########",
                  "####.########",
                  ".....####  ##",
                  ".....####  ##",
                  ".....########",
                  ".....########",
              }));
    DeleteObject(picture);
}

TEST_F(Gdi, StretchingOffTheExactRatiosKeepsTheBorderEvenOnAllSides) {
    // 10 x 10, white inside a black border two pixels wide; the rows are Windows' own.
    QImage bordered(10, 10, QImage::Format_Mono);
    bordered.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    bordered.fill(0);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) bordered.setPixel(x, y, 1);
    HBITMAP picture = static_cast<HBITMAP>(winapi::registerGdiObject(new winapi::BitmapObject(bordered, 1)));
    const auto stretched = [this, picture](int size) {
        return draw([picture, size](HDC dc) { stretchBitmap(dc, 1, 1, size, size, picture, 0, 0, 10, 10); },
                    size + 2, size + 2);
    };
    EXPECT_EQ(stretched(7), (std::vector<std::string>{
                                ".........",
                                ".#######.",
                                ".#######.",
                                ".##   ##.",
                                ".##   ##.",
                                ".##   ##.",
                                ".#######.",
                                ".#######.",
                                ".........",
                            }));
    EXPECT_EQ(stretched(13), (std::vector<std::string>{
                                 "...............",
                                 ".#############.",
                                 ".#############.",
                                 ".#############.",
                                 ".###       ###.",
                                 ".###       ###.",
                                 ".###       ###.",
                                 ".###       ###.",
                                 ".###       ###.",
                                 ".###       ###.",
                                 ".###       ###.",
                                 ".#############.",
                                 ".#############.",
                                 ".#############.",
                                 "...............",
                             }));
    DeleteObject(picture);
}

// The pixel StretchBlt gives at destination (dx, dy), by the definition: the
// AND of the source pixels whose midpoint-stepped place is that pixel
// (enlarging repeats pixel (d * source + (source - 1) / 2) / destination),
// or nothing (the grey stays) where all of them lie outside the picture.
struct Axis {
    int first, last;  // source pixels [first, last) relative to the source origin
};
Axis sourceSpan(int d, int destination, int source) {
    if (destination >= source) {
        const int s = int((1LL * d * source + (source - 1) / 2) / destination);
        return {s, s + 1};
    }
    const long long offset = destination == 1 ? 1 : (destination - 1) / 2;
    Axis span{0, 0};
    for (int s = 0; s < source; ++s)
        if ((1LL * s * destination + offset) / source == d) {
            if (span.first == span.last) span.first = s;
            span.last = s + 1;
        }
    return span;
}

// Random sizes, both ways, 1-bit and colour pictures, source rectangles
// reaching past the picture's edges: every pixel as defined above.
TEST_F(Gdi, StretchingGivesTheAndOfTheSourcePixelsLandingOnEachPixel) {
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (int round = 0; round < 60; ++round) {
        const bool mono = round % 2 == 0;
        const int pictureWidth = 1 + next(23), pictureHeight = 1 + next(23);
        QImage picture(pictureWidth, pictureHeight, mono ? QImage::Format_Mono : QImage::Format_RGB32);
        if (mono) picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x) {
                if (mono)
                    picture.setPixel(x, y, uint(next(2)));
                else
                    picture.setPixel(x, y, qRgb(next(256), next(256), next(256)));
            }
        const int sx = next(pictureWidth + 4) - 2, sy = next(pictureHeight + 4) - 2;
        const int sw = 1 + next(pictureWidth + 2), sh = 1 + next(pictureHeight + 2);
        const int dw = 1 + next(40), dh = 1 + next(40);
        HBITMAP bitmap = static_cast<HBITMAP>(winapi::registerGdiObject(new winapi::BitmapObject(picture, mono ? 1 : 32)));
        draw([&](HDC dc) { stretchBitmap(dc, 2, 3, dw, dh, bitmap, sx, sy, sw, sh); }, 1, 1);
        DeleteObject(bitmap);
        int wrong = 0;
        for (int dy = 0; dy < dh; ++dy)
            for (int dx = 0; dx < dw; ++dx) {
                const Axis column = sourceSpan(dx, dw, sw), row = sourceSpan(dy, dh, sh);
                QRgb expected = 0xffffffu;
                bool any = false;
                for (int y = sy + row.first; y < sy + row.last; ++y)
                    for (int x = sx + column.first; x < sx + column.last; ++x)
                        if (x >= 0 && y >= 0 && x < pictureWidth && y < pictureHeight) {
                            expected &= picture.pixel(x, y) & 0xffffffu;
                            any = true;
                        }
                if (!any) expected = 0x808080;
                if ((image.pixel(2 + dx, 3 + dy) & 0xffffffu) != expected) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "round " << round << ": " << (mono ? "1-bit " : "colour ") << pictureWidth << "x"
                            << pictureHeight << ", source " << sx << "," << sy << " " << sw << "x" << sh
                            << " to " << dw << "x" << dh;
    }
}

// Stretches the whole 40 x 40 picture to width x height at the top left.
void stretchPicture(HDC dc, HBITMAP picture, int width, int height) {
    stretchBitmap(dc, 0, 0, width, height, picture, 0, 0, 40, 40);
}

// A stretched picture is kept for the next time, but only while it is the
// same: another size, other pixels in the same bitmap, or a new bitmap after
// a deleted one are stretched anew; and a paint clipped to part of it
// copies that part alone.
TEST_F(Gdi, StretchedPicturesAreStretchedAnewForAnotherSizeOrOtherPixels) {
    auto stretched = [this](HBITMAP picture, int width, int height) {
        return draw([&](HDC dc) { stretchPicture(dc, picture, width, height); }, width + 1, height + 1);
    };
    // The border of the picture along the edges of width x height, nothing beyond.
    auto framed = [](const std::vector<std::string> &rows, int width, int height) {
        for (int y = 0; y <= height; ++y)
            for (int x = 0; x <= width; ++x) {
                const char expected = x == width || y == height ? '.' : x == 0 || y == 0 || x == width - 1 || y == height - 1 ? '#' : 0;
                if (expected && rows[size_t(y)][size_t(x)] != expected) return false;
            }
        return true;
    };

    HBITMAP picture = makePicture(40, 17, 23);
    const auto small = stretched(picture, 30, 30);
    EXPECT_TRUE(framed(small, 30, 30));
    EXPECT_TRUE(framed(stretched(picture, 50, 45), 50, 45));
    EXPECT_TRUE(framed(stretched(picture, 12, 20), 12, 20));
    EXPECT_EQ(stretched(picture, 30, 30), small);

    // Painted black through a memory DC: the same handle, other pixels.
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, picture);
    SelectObject(memory, GetStockObject(BLACK_BRUSH));
    Rectangle(memory, -1, -1, 41, 41);
    SelectObject(memory, previous);
    DeleteDC(memory);
    const auto black = stretched(picture, 30, 30);
    for (int y = 0; y < 30; ++y) EXPECT_EQ(black[size_t(y)], std::string(30, '#') + ".") << y;

    // Deleted, then a new bitmap: the old picture's pixels again, and other ones.
    EXPECT_TRUE(DeleteObject(picture));
    HBITMAP again = makePicture(40, 17, 23), other = makePicture(40, 5, 31);
    EXPECT_EQ(stretched(again, 30, 30), small);
    const auto moved = stretched(other, 30, 30);
    EXPECT_TRUE(framed(moved, 30, 30));
    EXPECT_NE(moved, small);

    // A paint of two parts of the picture leaves the rest of the client alone.
    HWND window = shown();
    handler = [again](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        stretchPicture(dc, again, 30, 30);
        EndPaint(w, &paint);
        return 0;
    };
    const RECT part{4, 6, 13, 25}, second{18, 2, 26, 9};
    InvalidateRect(window, &part, TRUE);
    InvalidateRect(window, &second, TRUE);
    UpdateWindow(window);
    handler = nullptr;
    const auto clipped = rows(winapi::testing::clientImage(window), 31, 31);
    for (int y = 0; y <= 30; ++y)
        for (int x = 0; x <= 30; ++x) {
            auto in = [x, y](const RECT &r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
            const bool inside = in(part) || in(second);
            EXPECT_EQ(clipped[size_t(y)][size_t(x)], inside ? small[size_t(y)][size_t(x)] : '.') << x << "," << y;
        }
    DeleteObject(again);
    DeleteObject(other);
}

// A picture stretched too large to keep is stretched for what a paint shows
// alone: through a small clip it gives the pixels a whole paint gave there.
TEST_F(Gdi, APictureTooLargeToKeepIsDrawnAlikeThroughAnyClip) {
    HBITMAP picture = makePicture(40, 17, 23);
    HWND window = shown();
    bool drawing = true;
    handler = [picture, &drawing](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        // 5000 x 4000: the cross's bars near x = 45 to 170 and y = 120 to 220 of the client.
        if (drawing) stretchBitmap(dc, -2080, -2180, 5000, 4000, picture, 0, 0, 40, 40);
        EndPaint(w, &paint);
        return 0;
    };
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    const QImage whole = winapi::testing::clientImage(window);
    for (int y = 0; y < whole.height(); ++y) EXPECT_EQ(whole.pixel(100, y), qRgb(0, 0, 0)) << y;
    EXPECT_EQ(whole.pixel(10, 50), qRgb(255, 255, 255));
    EXPECT_EQ(whole.pixel(10, 170), qRgb(0, 0, 0));

    drawing = false;  // erased to grey
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    drawing = true;
    const RECT part{30, 100, 61, 140};
    InvalidateRect(window, &part, TRUE);
    UpdateWindow(window);
    handler = nullptr;
    const QImage clipped = winapi::testing::clientImage(window);
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            ASSERT_EQ(clipped.pixel(x, y), inside ? whole.pixel(x, y) : qRgb(128, 128, 128)) << x << "," << y;
        }
    DeleteObject(picture);
}

TEST_F(Gdi, ObjectsSelectAndDeleteAsOnWindows) {
    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_NE(memory, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    HGDIOBJ oldPen = SelectObject(memory, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)) << "still selected";
    EXPECT_EQ(SelectObject(memory, oldPen), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)) << "already gone";
    EXPECT_EQ(SelectObject(memory, pen), nullptr);

    // A bitmap lives in one memory DC at a time.
    HBITMAP picture = makePicture(8, 2, 2);
    HDC other = CreateCompatibleDC(nullptr);
    HGDIOBJ first = SelectObject(memory, picture);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(SelectObject(other, picture), nullptr);
    SelectObject(memory, first);
    EXPECT_NE(SelectObject(other, picture), nullptr);
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(picture));

    EXPECT_EQ(GetMapMode(memory), MM_TEXT);
    EXPECT_EQ(SetMapMode(memory, MM_TEXT), MM_TEXT);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_FALSE(DeleteDC(memory));
    EXPECT_EQ(GetMapMode(memory), 0);
}

}  // namespace
