// The yardsticks, at the game's sizes: the QPainter scene of the game's
// picture repainted whole and dragged as the game's benchmarks drag, and a
// plain fill of the client image, the floor no repaint can go below.
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace {

void BM_QPainterRepaint(benchmark::State &state) {
    const ClientSize size = clientSizes[state.range(0)];
    AnchorCanvas anchor(size);
    anchor.scene.pullKeyPiece(-1);
    for (auto _ : state) anchor.repaintAll();
    state.counters["per_megapixel"] = timePerMegapixel(state, size.width, size.height);
    state.SetLabel(sizeLabel(size.width, size.height));
}

void BM_QPainterDragStep(benchmark::State &state) {
    const ClientSize size = clientSizes[state.range(0)];
    AnchorCanvas anchor(size);
    for (auto _ : state) anchor.dragStep();
    state.SetLabel(sizeLabel(size.width, size.height) + ", key piece and three blocks");
}

void BM_PlainFill(benchmark::State &state) {
    const ClientSize size = clientSizes[state.range(0)];
    QImage image(size.width, size.height, QImage::Format_RGB32);
    unsigned grey = 0;
    for (auto _ : state) {
        image.fill(qRgb(int(grey), int(grey), int(grey)));
        grey = (grey + 1) & 255;
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["per_megapixel"] = timePerMegapixel(state, size.width, size.height);
    state.SetLabel(sizeLabel(size.width, size.height));
}

}  // namespace

BENCHMARK(BM_QPainterRepaint)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QPainterDragStep)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFill)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
