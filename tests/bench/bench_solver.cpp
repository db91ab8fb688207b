// Benchmarks of the solver: a shortest solution from either start position,
// from the hardest position reachable from each (the one whose shortest
// solution is longest), and from an odd position that runs into the search's
// bounds. Counters: the solution's length and the positions visited.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "model/board.h"
#include "model/solver.h"

namespace {

struct Start {
    const char *name;
    Piece pieces[pieceCount];
};

Start named(const char *name, const Piece *pieces) {
    Start s{name, {}};
    std::copy(pieces, pieces + pieceCount, s.pieces);
    return s;
}

Start hardestFrom(const char *name, const Piece *pieces) {
    const SolverReach reach = explorePositions(pieces);
    return named(name, reach.hardest);
}

// Six free cells, the key piece out of reach and two blocks overlapping: no
// solution, and more positions than the search visits.
Start crowded() {
    Start s = named("odd position, search cut short", setup1);
    s.pieces[6] = {-3, 1, 2, 2, Block, 0};
    s.pieces[7] = {0, 0, 1, 1, Block, 0};
    return s;
}

const Start &start(int index) {
    static const Start starts[] = {
        named("setup1", setup1),
        named("setup2", setup2),
        hardestFrom("hardest from setup1", setup1),
        hardestFrom("hardest from setup2", setup2),
        crowded(),
    };
    return starts[index];
}

void BM_Solve(benchmark::State &state) {
    const Start &s = start(int(state.range(0)));
    SolverResult result{};
    for (auto _ : state) {
        result = solvePosition(s.pieces);
        benchmark::DoNotOptimize(result.moves.data());
    }
    state.counters["length"] = result.found ? double(result.moves.size()) : -1;
    state.counters["positions"] = double(result.positions);
    state.SetLabel(s.name);
}

void BM_Explore(benchmark::State &state) {
    const Start &s = start(int(state.range(0)));
    SolverReach reach{};
    for (auto _ : state) reach = explorePositions(s.pieces);
    state.counters["reachable"] = double(reach.positions);
    state.counters["hardest"] = reach.hardestLength;
    state.SetLabel(s.name);
}

}  // namespace

// Argument: the start position (index into start()).
BENCHMARK(BM_Solve)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Explore)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
