// What the benchmarks share: the client sizes, the QPainter scene of the
// same picture at those sizes, and the ratio of two timings taken side by
// side in one run.
#pragma once

#include <benchmark/benchmark.h>
#include <windows.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "anchor_scene.h"
#include "shell/mainwindow.h"
#include "testing.h"

// The client sizes measured: the game's first size, full HD and 4K.
struct ClientSize {
    int width;
    int height;
};
inline const ClientSize clientSizes[] = {{292, 254}, {1920, 1080}, {3840, 2160}};

// The game's main window as a fresh start makes it, at the client size.
inline HWND sizedGameWindow(ClientSize size) {
    resetProgram();
    HWND window = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
    winapi::testing::setClientSize(window, size.width, size.height);
    winapi::testing::processEvents();
    return window;
}

// Shows the plain window with its scene at the client size; the height of
// its menu bar.
inline int showSized(AnchorWindow &anchor, ClientSize size) {
    anchor.show();
    winapi::testing::processEvents();
    const int bar = anchor.height() - anchor.findChild<AnchorSceneWidget *>()->height();
    anchor.resize(size.width, size.height + bar);
    winapi::testing::processEvents();
    return bar;
}

inline std::string sizeLabel(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

inline double megapixels(int width, int height) { return double(width) * height / 1e6; }

// The time per megapixel of the client area, from the benchmark's time
// per iteration.
inline benchmark::Counter timePerMegapixel(const benchmark::State &state, int width, int height) {
    return benchmark::Counter(double(state.iterations()) * megapixels(width, height),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The QPainter scene drawing into an image of the client size, as a plain
// Qt program's backing store would hold it. At a device scale above 1 the
// image has that many device pixels per logical pixel (its device pixel
// ratio), and the painter draws the same logical scene into it at device
// resolution, the key picture too, as on a dense screen.
class AnchorCanvas {
public:
    explicit AnchorCanvas(ClientSize size, double scale = 1)
        : scene(QSize(size.width, size.height), QImage(QStringLiteral(RUVO_KEY_PICTURE))),
          image(int(size.width * scale + 0.5), int(size.height * scale + 0.5), QImage::Format_RGB32) {
        image.setDevicePixelRatio(scale);
        repaintAll();
    }
    void repaintAll() { paint(QRegion(QRect(QPoint(0, 0), scene.size()))); }
    void paint(const QRegion &area) {
        QPainter painter(&image);
        scene.paint(painter, area);
    }
    // A drag step of the key piece as Drag makes it: 1 to half a cell left.
    void dragStep() {
        const int range = std::max(1, scene.cell() / 2);
        paint(scene.pullKeyPiece(-(1 + (step_ % range))));
        ++step_;
    }

    AnchorScene scene;
    QImage image;

private:
    int step_ = 0;
};

// How many times as long subject takes as anchor. Both run in alternating
// batches for at least a third of a second and seven rounds, and the medians
// of their batch times are compared, so a load on the shared machine that
// comes and goes weighs on both alike.
inline double timeRatio(const std::function<void()> &subject, const std::function<void()> &anchor) {
    using clock = std::chrono::steady_clock;
    auto run = [](const std::function<void()> &f, int n) {
        const auto start = clock::now();
        for (int i = 0; i < n; ++i) f();
        return std::chrono::duration<double>(clock::now() - start).count();
    };
    int batch = 1;
    while (batch < (1 << 16) && run(anchor, batch) < 1e-3) batch *= 2;
    std::vector<double> subjectTimes, anchorTimes;
    const auto start = clock::now();
    while (subjectTimes.size() < 7 || clock::now() - start < std::chrono::milliseconds(333)) {
        subjectTimes.push_back(run(subject, batch));
        anchorTimes.push_back(run(anchor, batch));
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return median(subjectTimes) / median(anchorTimes);
}
