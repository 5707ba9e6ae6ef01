// The layout engine on a generated window of 10 000 areas (depth 6, 4 to 12 siblings; inline rows,
// docked, percent, balanced and compact sizes): the first full pass (building the areas not timed),
// the pass after one leaf in a fixed-size container changes its width (with the areas it moved), and
// the bytes each area takes with its solver variables; and 300 000 queue requests.
#include "Core/Errors/DebugLog.h"
#include "HeapUsage.h"
#include "RecursionCounter.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qlx;

constexpr int kAreaCount = 10000;
constexpr int kMaxDepth = 6; // levels, the root's included
constexpr int kMaxSiblings = 12;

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

struct CWindowTree {
    std::vector<std::unique_ptr<CViewArea>> areas; // parents before children
    CCountingHandler handler;
    CViewArea* fixedLeaf = nullptr; // a pixel-sized leaf in a pixel-sized container

    ~CWindowTree()
    {
        while (!areas.empty())
            areas.pop_back();
    }
    CViewArea* root() const { return areas.front().get(); }
};

// Sizes a child the way data sets do: mostly pixels, some percent, balanced or compact.
void sizeChild(CViewArea& area, std::mt19937& random, bool hasChildren)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> pixels(8, 120);
    for (int axis = 0; axis < 2; ++axis) {
        const int choice = percent(random);
        const double length = pixels(random);
        if (choice < 12)
            axis ? area.setHeightPercent(0.25 + choice / 100.0) : area.setWidthPercent(0.25 + choice / 100.0);
        else if (choice < 20)
            axis ? area.setHeightBalanced() : area.setWidthBalanced();
        else if (choice < 35 && hasChildren)
            axis ? area.setHeightCompact() : area.setWidthCompact();
        else
            axis ? area.setHeight(length) : area.setWidth(length);
    }
    if (percent(random) < 20) {
        area.setOuterBorderLeft(2);
        area.setOuterBorderRight(2);
        area.setOuterBorderTop(1);
    }
}

void buildTree(CWindowTree& tree)
{
    std::mt19937 random(20261215u);
    std::uniform_int_distribution<int> siblings(4, kMaxSiblings);
    std::uniform_int_distribution<int> percent(0, 99);
    tree.areas.push_back(std::make_unique<CViewArea>(&tree.handler, nullptr, false));
    tree.root()->setWidth(1600);
    tree.root()->setHeight(1200);
    struct Pending {
        CViewArea* area;
        int depth;
    };
    std::deque<Pending> pending{{tree.root(), 1}};
    while (!pending.empty() && int(tree.areas.size()) < kAreaCount) {
        const Pending parent = pending.front();
        pending.pop_front();
        const int childCount = parent.depth == 1 ? kMaxSiblings : siblings(random);
        for (int index = 0; index < childCount && int(tree.areas.size()) < kAreaCount; ++index) {
            const bool hasChildren = parent.depth + 1 < kMaxDepth;
            auto child = std::make_unique<CViewArea>(&tree.handler, parent.area, percent(random) < 5);
            const int kind = percent(random);
            child->setPlacement(kind < 55   ? placementInline
                                : kind < 65 ? placementTop
                                : kind < 72 ? placementLeft
                                : kind < 79 ? placementRight
                                : kind < 86 ? placementBottom
                                : kind < 93 ? placementFull
                                            : placementOverlay);
            if (kind < 55 && percent(random) < 25)
                child->setNewInlineRow(true);
            sizeChild(*child, random, hasChildren);
            if (hasChildren)
                pending.push_back({child.get(), parent.depth + 1});
            tree.areas.push_back(std::move(child));
        }
    }
    // The leaf that changes: the last child of a container with a pixel size on both axes.
    for (auto it = tree.areas.rbegin(); it != tree.areas.rend() && !tree.fixedLeaf; ++it) {
        CViewArea* leaf = it->get();
        const CViewArea* container = leaf->getParent();
        if (leaf->getChildCount() == 0 && leaf->getPlacementKind() == placementInline && container &&
            container->getWidthKind() == 5 && container->getHeightKind() == 5 && leaf->getWidthKind() == 5)
            tree.fixedLeaf = leaf;
    }
}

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
        buildTree(tree);
        runPass(state, *tree.root());
        return double(mallocBytesInUse() - before) / double(tree.areas.size());
    }();
    return bytesPerArea;
}

void BM_FullPass(benchmark::State& state)
{
    const double bytesPerArea = firstTreeBytesPerArea(state);
    CRecursionCounter recursions;
    setDebugLogSink(&recursions);
    long reports = 0;
    long areaCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<CWindowTree>();
        buildTree(*tree);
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
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

void BM_OneLeafWidth(benchmark::State& state)
{
    CWindowTree tree;
    buildTree(tree);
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
    buildTree(tree);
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
