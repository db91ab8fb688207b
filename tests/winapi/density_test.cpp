// Screen density: windows keep their logical size and coordinates, the
// retained image is at device resolution, and every logical pixel drawn
// covers exactly the device pixels it maps to, at integer and fractional
// scales alike.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <functional>
#include <string>

#include "src/windowing.h"
#include "window_fixture.h"

namespace {

const QRgb kGrey = qRgb(128, 128, 128);

// Where logical coordinate v starts on the device grid: round(v * scale).
int deviceOf(int v, double scale) { return int(std::floor(v * scale + 0.5)); }

// The logical pixel whose device span [deviceOf(x), deviceOf(x + 1)) holds device pixel d.
int logicalOf(int d, double scale) {
    int x = int(std::floor(d / scale)) - 1;
    while (deviceOf(x + 1, scale) <= d) ++x;
    return x;
}

class Density : public WindowTest {
protected:
    // Paints the drawing into a fresh window at the scale and returns the image.
    QImage paintedAt(double scale, const std::function<void(HDC)> &drawing) {
        winapi::testing::setDeviceScale(scale);
        HWND window = shownDrawing(drawing);
        EXPECT_EQ(winapi::testing::clientScale(window), scale);
        QImage image = winapi::testing::clientImage(window);
        DestroyWindow(window);
        return image;
    }

    // The first device pixel that differs from the logical pixel it belongs
    // to in the reference drawn at scale 1; "" when there is none.
    static std::string firstMismatch(const QImage &device, const QImage &logical, double scale) {
        for (int y = 0; y < device.height(); ++y)
            for (int x = 0; x < device.width(); ++x) {
                const int lx = logicalOf(x, scale), ly = logicalOf(y, scale);
                if (device.pixel(x, y) != logical.pixel(lx, ly))
                    return "device " + std::to_string(x) + "," + std::to_string(y) + " of logical " +
                           std::to_string(lx) + "," + std::to_string(ly);
            }
        return "";
    }
};

const double kScales[] = {1.25, 1.5, 1.75, 2, 3};

// Thin and wide lines, outlined and pen-less rectangles, single pixels
// next to each other: what the program's drawing is made of.
void mixedDrawing(HDC dc) {
    Rectangle(dc, 3, 4, 40, 30);
    HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, wide);
    MoveToEx(dc, 50, 10, nullptr);
    LineTo(dc, 120, 10);
    LineTo(dc, 120, 60);
    LineTo(dc, 60, 90);
    SelectObject(dc, old);
    DeleteObject(wide);
    HPEN none = CreatePen(PS_NULL, 1, 0);
    old = SelectObject(dc, none);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    for (int x = 130; x < 200; x += 7) Rectangle(dc, x, 20, x + 4, 23 + (x - 130) / 7);
    SelectObject(dc, old);
    DeleteObject(none);
    // A chessboard of single pixels: neighbours of other colours on every side.
    SelectObject(dc, GetStockObject(WHITE_PEN));
    for (int y = 100; y < 120; ++y)
        for (int x = 10 + y % 2; x < 60; x += 2) {
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, x + 1, y);
        }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 70, 130, nullptr);
    LineTo(dc, 150, 101);
    // Far beyond the image on both sides.
    Rectangle(dc, -2000000000, 140, 2000000000, 143);
    // Focus frames on white and on grey, one drawn twice (and so gone again),
    // one far beyond the image.
    Rectangle(dc, 155, 35, 195, 66);
    const RECT onWhite{160, 40, 190, 61}, onGrey{205, 20, 230, 45}, twice{165, 70, 180, 80};
    const RECT far{-2000000000, 150, 2000000000, 161};
    for (const RECT *frame : {&onWhite, &onGrey, &twice, &twice, &far}) DrawFocusRect(dc, frame);
}

TEST_F(Density, EveryLogicalPixelCoversItsDevicePixelsAndNoMore) {
    const QImage logical = paintedAt(1, mixedDrawing);
    ASSERT_FALSE(logical.isNull());
    for (double scale : kScales) {
        SCOPED_TRACE(scale);
        const QImage device = paintedAt(scale, mixedDrawing);
        ASSERT_EQ(device.size(), QSize(deviceOf(logical.width(), scale), deviceOf(logical.height(), scale)));
        EXPECT_EQ(firstMismatch(device, logical, scale), "");
    }
}

TEST_F(Density, ThePaintCoversTheInvalidatedLogicalPixelsWholly) {
    struct Case {
        RECT invalid;
    };
    const Case cases[] = {{{1, 1, 2, 2}}, {{3, 5, 10, 6}}, {{7, 7, 8, 30}}};
    for (double scale : kScales) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(c.invalid.left) + "," +
                         std::to_string(c.invalid.top));
            winapi::testing::setDeviceScale(scale);
            HWND window = shown();
            std::vector<RECT> painted;
            handler = [&painted](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (message != WM_PAINT) return std::nullopt;
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window, &paint);
                painted.push_back(paint.rcPaint);
                SelectObject(dc, GetStockObject(BLACK_BRUSH));
                Rectangle(dc, -10, -10, 2000, 2000);
                EndPaint(window, &paint);
                return 0;
            };
            InvalidateRect(window, &c.invalid, TRUE);
            UpdateWindow(window);
            handler = nullptr;
            ASSERT_EQ(painted.size(), 1u);
            EXPECT_EQ(painted[0].left, c.invalid.left);
            EXPECT_EQ(painted[0].top, c.invalid.top);
            EXPECT_EQ(painted[0].right, c.invalid.right);
            EXPECT_EQ(painted[0].bottom, c.invalid.bottom);
            const QImage image = winapi::testing::clientImage(window);
            const QRect expected(QPoint(deviceOf(c.invalid.left, scale), deviceOf(c.invalid.top, scale)),
                                 QPoint(deviceOf(c.invalid.right, scale) - 1, deviceOf(c.invalid.bottom, scale) - 1));
            int wrong = 0;
            for (int y = 0; y < 40 * scale; ++y)
                for (int x = 0; x < 40 * scale; ++x)
                    wrong += image.pixel(x, y) != (expected.contains(x, y) ? qRgb(0, 0, 0) : kGrey);
            EXPECT_EQ(wrong, 0);
            DestroyWindow(window);
        }
    }
}

// A 1-bit picture: a border and a cross of black lines at (crossX, crossY).
HBITMAP makeCross(int size, int crossX, int crossY) {
    QImage picture(size, size, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    picture.fill(1);
    for (int i = 0; i < size; ++i) {
        picture.setPixel(0, i, 0);
        picture.setPixel(size - 1, i, 0);
        picture.setPixel(crossX, i, 0);
        picture.setPixel(i, crossY, 0);
    }
    return static_cast<HBITMAP>(winapi::registerGdiObject(new winapi::BitmapObject(picture, 1)));
}

// The runs of black pixels along row y from x0 to x1 (exclusive): [start, end) pairs.
std::vector<std::pair<int, int>> blackRuns(const QImage &image, int y, int x0, int x1) {
    std::vector<std::pair<int, int>> runs;
    for (int x = x0; x < x1; ++x) {
        if (image.pixel(x, y) != qRgb(0, 0, 0)) continue;
        if (!runs.empty() && runs.back().second == x)
            ++runs.back().second;
        else
            runs.push_back({x, x + 1});
    }
    return runs;
}

TEST_F(Density, StretchBltFillsTheDeviceRectangleFromTheSourceAtFullResolution) {
    HBITMAP picture = makeCross(150, 75, 40);
    const auto drawing = [picture](HDC dc) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(memory, picture);
        StretchBlt(dc, 10, 20, 93, 93, memory, 0, 0, 150, 150, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
    };
    for (double scale : kScales) {
        SCOPED_TRACE(scale);
        const QImage image = paintedAt(scale, drawing);
        const QRect target(QPoint(deviceOf(10, scale), deviceOf(20, scale)),
                           QPoint(deviceOf(103, scale) - 1, deviceOf(113, scale) - 1));
        // Inside only black and white, outside untouched.
        int wrong = 0;
        for (int y = target.top() - 3; y <= target.bottom() + 3; ++y)
            for (int x = target.left() - 3; x <= target.right() + 3; ++x) {
                const QRgb pixel = image.pixel(x, y);
                wrong += target.contains(x, y) ? pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255)
                                               : pixel != kGrey;
            }
        EXPECT_EQ(wrong, 0);
        // A row away from the horizontal line: the border on both sides and
        // the vertical line where 75 / 150 of the width lies, each one
        // source pixel thick, so no wider than the device pixels it stretches to.
        const int y = target.top() + target.height() / 4;
        const auto runs = blackRuns(image, y, target.left(), target.right() + 1);
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].first, target.left());
        EXPECT_EQ(runs[2].second, target.right() + 1);
        const double thickness = target.width() / 150.0;
        for (const auto &[start, end] : runs) EXPECT_LE(end - start, std::ceil(thickness));
        EXPECT_NEAR(runs[1].first, target.left() + 75 * thickness, 1.0);
    }
    DeleteObject(picture);
}

// The density of the screen the test runs on (QT_SCALE_FACTOR): windows keep
// their logical sizes, and the image follows the screen.
TEST_F(Density, WindowsKeepTheirLogicalSizeAtTheScreensDensity) {
    const double screen = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                                                        : 1.0;
    ASSERT_EQ(qGuiApp->devicePixelRatio(), screen);
    HWND window = create();
    // 300 x 300 less the classic frame: the same logical client at every density.
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 292);
    EXPECT_EQ(client.bottom, 273);
    EXPECT_EQ(winapi::testing::clientScale(window), screen);
    EXPECT_EQ(winapi::testing::clientImage(window).size(), QSize(deviceOf(292, screen), deviceOf(273, screen)));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), QGuiApplication::primaryScreen()->geometry().width());
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_TRUE(winapi::testing::processEventsUntil([window] { return winapi::testing::painted(window); }));
    ASSERT_GE(indexOf(WM_SIZE), 0);
    EXPECT_EQ(received[size_t(indexOf(WM_SIZE))].lParam, MAKELPARAM(292, 273));
    EXPECT_EQ(winapi::topLevelWidget(window)->size(), QSize(292, 273)) << "no menu, and the decoration on top";

    // A pretended density takes effect at the next paint, which repaints everything.
    const double other = screen + 0.5;
    winapi::testing::setDeviceScale(other);
    received.clear();
    winapi::findWindow(window)->client->repaint();
    EXPECT_EQ(winapi::testing::clientScale(window), other);
    EXPECT_EQ(winapi::testing::clientImage(window).size(), QSize(deviceOf(292, other), deviceOf(273, other)));
    EXPECT_EQ(count(WM_PAINT), 1);
    EXPECT_EQ(count(WM_SIZE), 0) << "the logical size stays";
}

INT_PTR CALLBACK endOnOk(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
    return message == WM_INITDIALOG || message == WM_COMMAND;
}

// A window system's title bar and frame may stand between a window's inside
// and its outside, which the offscreen screen does not draw.
constexpr int kDecoration = 20;

TEST_F(Density, BoxesAndTheHelpViewerFitOnTheScreenCentredOnTheWindow) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    HWND window = create();
    QWidget *frame = winapi::topLevelWidget(window);
    frame->move(screen.center() - QPoint(frame->width() / 2, frame->height() / 2));
    ShowWindow(window, SW_SHOWNORMAL);
    const QPoint centre = frame->frameGeometry().center();

    // A real message box, closed once it is up.
    winapi::testing::onUnexpectedBox(nullptr);
    QRect box;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            box = shown->frameGeometry();
            shown->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(10);
    MessageBoxA(window, "Congratulations, you did it!!!", "Ruvo", MB_ICONINFORMATION);
    poll.stop();
    winapi::testing::onUnexpectedBox([](const std::string &what) { ADD_FAILURE() << "unexpected box: " << what; });
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_LE((box.center() - centre).manhattanLength(), kDecoration);

    // The About box, at its template's place beside the window's corner.
    QRect about;
    winapi::testing::scriptDialog([&](HWND dialog) {
        about = QApplication::activeModalWidget()->frameGeometry();
        winapi::testing::clickButton(dialog, IDOK);
    });
    EXPECT_EQ(DialogBoxParamA(winapi::testing::instance(), "ABOUT", window, endOnOk, 0), IDOK);
    ASSERT_FALSE(about.isNull());
    EXPECT_TRUE(screen.contains(about)) << about.x() << "," << about.y() << " " << about.width() << "x"
                                        << about.height();

    // The help viewer: as large as it likes to be where the screen has room.
    WinHelpA(window, "density-probe.hlp", HELP_CONTENTS, 0);
    QWidget *viewer = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget != frame) viewer = widget;
    ASSERT_NE(viewer, nullptr);
    const QRect help = viewer->frameGeometry();
    EXPECT_TRUE(screen.contains(help)) << help.x() << "," << help.y() << " " << help.width() << "x" << help.height();
    EXPECT_LE((help.center() - centre).manhattanLength(), kDecoration);
    EXPECT_EQ(viewer->width(), std::min(600, screen.width() - 8));
    EXPECT_GE(viewer->height(), std::min(680, screen.height() - kDecoration * 2));
    WinHelpA(window, "density-probe.hlp", HELP_QUIT, 0);
}

}  // namespace
