// The layout engine on the generated window of 10 000 areas (support/GeneratedLayoutTree.h): the
// first full pass (building the areas not timed) in both orders of creation, the pass after one leaf
// in a fixed-size container changes its width (with the areas it moved), and the bytes each area
// takes with its solver variables; and 300 000 queue requests.
#include "Core/Errors/DebugLog.h"
#include "HeapUsage.h"
#include "RecursionCounter.h"
#include "support/GeneratedLayoutTree.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using namespace qlx;

using testsupport::GeneratedLayoutTree;

constexpr int kAreaCount = GeneratedLayoutTree::kAreaCount;
constexpr int kMaxDepth = GeneratedLayoutTree::kMaxDepth;
constexpr int kMaxSiblings = GeneratedLayoutTree::kMaxSiblings;

// Counts the reports of the layout pass: the areas it moved or resized.
class CCountingHandler : public CViewAreaUpdateHandler {
public:
    CErrorChain* handleViewAreaUpdate(const CAreaRect&, const CAreaRect&) override
    {
        ++sReportCount;
        return nullptr;
    }
    static inline long sReportCount = 0;
};

struct CWindowTree : CCountingHandler, GeneratedLayoutTree {
    explicit CWindowTree(ECreationOrder order = depthFirst)
        : GeneratedLayoutTree(order, [this](int) { return static_cast<CCountingHandler*>(this); })
    {
    }
};

void runPass(benchmark::State& state, CViewArea& root)
{
    if (CErrorChain* error = root.updateLayout())
        state.SkipWithError(takeErrorText(error).toUtf8().c_str());
}

void printConfiguration()
{
#ifdef NDEBUG
    const char* asserts = "off";
#else
    const char* asserts = "on";
#endif
    std::printf("layout pass: %d areas, depth %d, at most %d siblings; one core; asserts %s\n", kAreaCount, kMaxDepth,
                kMaxSiblings, asserts);
}

// Heap growth per area for the process's first tree and its first pass, with the solver's pages.
double firstTreeBytesPerArea(benchmark::State& state)
{
    static const double bytesPerArea = [&state] {
        const std::size_t before = mallocBytesInUse();
        CWindowTree tree;
        runPass(state, *tree.root());
        return double(mallocBytesInUse() - before) / double(tree.areas.size());
    }();
    return bytesPerArea;
}

void BM_FullPass(benchmark::State& state, GeneratedLayoutTree::ECreationOrder order)
{
    const double bytesPerArea = firstTreeBytesPerArea(state);
    CRecursionCounter recursions;
    setDebugLogSink(&recursions);
    long reports = 0;
    long areaCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<CWindowTree>(order);
        CCountingHandler::sReportCount = 0;
        state.ResumeTiming();
        runPass(state, *tree->root());
        state.PauseTiming();
        reports = CCountingHandler::sReportCount;
        areaCount = long(tree->areas.size());
        tree.reset();
        state.ResumeTiming();
    }
    setDebugLogSink(nullptr);
    
    state.counters["areas"] = double(areaCount);
    state.counters["reports"] = double(reports);
    state.counters["bytes/area"] = bytesPerArea;
    state.counters["cut propagations"] = double(recursions.count);
}
// The areas as views create them from a data set, each followed by its children; and level by level,
// where each re-layout of an ancestor moves its whole subtree again long after that was placed.
BENCHMARK_CAPTURE(BM_FullPass, depth_first, GeneratedLayoutTree::depthFirst)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullPass, level_by_level, GeneratedLayoutTree::levelByLevel)->Unit(benchmark::kMillisecond);

void BM_OneLeafWidth(benchmark::State& state)
{
    CWindowTree tree;
    runPass(state, *tree.root());
    if (!tree.fixedLeaf) {
        state.SkipWithError("no pixel-sized leaf in a pixel-sized container");
        return;
    }
    CRecursionCounter recursions;
    setDebugLogSink(&recursions);
    const double width = tree.fixedLeaf->getValue(varWidth);
    long moved = 0;
    long passes = 0;
    for (auto _ : state) {
        tree.fixedLeaf->setWidth(passes % 2 ? width : width + 7);
        CCountingHandler::sReportCount = 0;
        runPass(state, *tree.root());
        moved += CCountingHandler::sReportCount;
        ++passes;
    }
    setDebugLogSink(nullptr);
    state.counters["moved areas"] = double(moved) / double(passes);
    state.counters["per moved area"] =
        benchmark::Counter(double(moved), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cut propagations"] = double(recursions.count);
}
BENCHMARK(BM_OneLeafWidth)->Unit(benchmark::kMicrosecond);

// 300 000 requests into the changed-areas queue of 10 000 areas: each area enters once, in order.
void BM_QueueRequests(benchmark::State& state)
{
    CWindowTree tree;
    runPass(state, *tree.root());
    CLayoutSolver& solver = *tree.root()->getSolver();
    constexpr int kRequestCount = 300000;
    for (auto _ : state) {
        for (int request = 0; request < kRequestCount; ++request)
            solver.queueChangedArea(tree.areas[std::size_t(request) % tree.areas.size()].get());
        state.PauseTiming();
        delete solver.takeQueue(queueChanged);
        state.ResumeTiming();
    }
    state.counters["requests"] = kRequestCount;
}
BENCHMARK(BM_QueueRequests)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    printConfiguration();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
