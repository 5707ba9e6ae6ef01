// Views on a generated window of 10 000 views (depth 6, at most 20 siblings; inline rows, docked,
// percent, balanced and compact sizes), built the way the data-set builder does: the root view's
// first layout pass with its reports to the views and their filing in the sector map (building the
// views not timed), the pass after one leaf in a fixed-size container changes its width (with the
// views it moved), and the bytes each view takes with its area, solver variables and colour set.
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "HeapUsage.h"
#include "RecursionCounter.h"
#include "UI/Layout/CViewArea.h"
#include "UI/UICreators.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qlx;

constexpr int kViewCount = 10000;
constexpr int kMaxDepth = 6; // levels, the root's included
constexpr int kMaxSiblings = 20;

// A view that counts the reports of the layout pass: the views it moved or resized.
class CCountingView : public CView {
public:
    static CObject* create() { return new CCountingView; }
    CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override
    {
        ++sReportCount;
        return CView::handleViewAreaUpdate(total, clip);
    }
    static inline long sReportCount = 0;
};

void setUpObjectModel()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    discardError(registry.registerCreator("core:object", CObject::create, CObject::registerHandlers));
    discardError(registry.registerCreators(kUiViewCreators));
    discardError(registry.registerCreator("bench:view", CCountingView::create, CView::registerHandlers));
    CObject* shared = new CObject; // trees completed while it exists stay writable, as in the program
    CObject::makeRoot(*shared);
    CObject::setSharedObject(shared);
}

struct CAttribute {
    const char* name;
    std::string value;
};

// One object as the builder makes it, its children left to the caller when isOpen; null on error.
CObject* buildObject(benchmark::State& state, CObject& parent, const char* tag, const std::string& name,
                     const std::vector<CAttribute>& attributes, bool isOpen = false)
{
    CObject* child = nullptr;
    CErrorChain* error = parent.addChild(child, tag, name.c_str(), false);
    for (const CAttribute& attribute : attributes)
        if (!error)
            error = child->setAttrText(attribute.name, attribute.value.c_str(), false);
    if (!error)
        error = child->init();
    if (!error)
        error = child->postInit();
    if (!error && !isOpen)
        error = child->initChilds();
    if (error) {
        state.SkipWithError(takeErrorText(error).toUtf8().c_str());
        return nullptr;
    }
    if (!isOpen)
        child->markLoaded();
    return child;
}

// Sizes a child the way data sets do: mostly pixels, some percent, balanced or compact.
void sizeChild(std::vector<CAttribute>& attributes, std::mt19937& random, bool hasChildren)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> pixels(8, 120);
    for (const char* axis : {"width", "height"}) {
        const int choice = percent(random);
        if (choice < 12)
            attributes.push_back({axis, std::to_string(25 + choice) + "%"});
        else if (choice < 20)
            attributes.push_back({axis, "balanced"});
        else if (choice < 35 && hasChildren)
            attributes.push_back({axis, "compact"});
        else
            attributes.push_back({axis, std::to_string(pixels(random))});
    }
    if (percent(random) < 20)
        attributes.push_back({"outer-border", "L2 R2 T1"});
}

struct CWindowTree {
    CObject* tree = nullptr;
    CView* root = nullptr;
    CView* fixedLeaf = nullptr; // a pixel-sized leaf in a pixel-sized container
    int viewCount = 0;

    ~CWindowTree()
    {
        if (tree)
            CObject::destroyObject(tree);
    }
};

bool isPixelSize(const CObject& view, const char* axis)
{
    const CFlexString& text = view.getAttrString(axis);
    return !text.isEmpty() && text.unitAt(0) >= '0' && text.unitAt(0) <= '9' && !text.matchesMask("*%");
}

// Everything but the root view's initChilds, which runs the first layout pass.
void buildTree(benchmark::State& state, CWindowTree& window)
{
    window.tree = new CObject;
    CObject::makeRoot(*window.tree);
    CObject* ui = buildObject(state, *window.tree, "core:object", "ui", {}, true);
    if (!ui || !buildObject(state, *ui, "ui:window-shared-data", "window-shared-data", {}) ||
        !buildObject(state, *ui, "ui:value-list-manual", "colors", {}) ||
        !buildObject(state, *ui, "ui:dynamic-palette", "palette", {{"color-list", "ui.colors"}}))
        return;
    if (CErrorChain* error = ui->initChilds()) {
        state.SkipWithError(takeErrorText(error).toUtf8().c_str());
        return;
    }
    window.root = dynamic_cast<CView*>(buildObject(
        state, *window.tree, "bench:view", "main",
        {{"is-root-view", "true"}, {"window", "win"}, {"width", "1600"}, {"height", "1200"}}, true));
    if (!window.root)
        return;
    window.root->mSectorMap->resize(window.root, 1600, 1200, 1.0);
    std::mt19937 random(20261215u);
    std::uniform_int_distribution<int> siblings(4, kMaxSiblings);
    std::uniform_int_distribution<int> percent(0, 99);
    struct Pending {
        CView* view;
        int depth;
    };
    // Breadth first, as the level-by-level tree of the layout benchmark; each parent's children are
    // built whole before the next parent's, so their initChilds run once all of them exist.
    std::deque<Pending> pending{{window.root, 1}};
    std::vector<CView*> open, all;
    window.viewCount = 1;
    while (!pending.empty() && window.viewCount < kViewCount) {
        const Pending parent = pending.front();
        pending.pop_front();
        const int childCount = parent.depth == 1 ? kMaxSiblings : siblings(random);
        for (int index = 0; index < childCount && window.viewCount < kViewCount; ++index) {
            const bool hasChildren = parent.depth + 1 < kMaxDepth;
            std::vector<CAttribute> attributes;
            const int kind = percent(random);
            attributes.push_back({"placement", kind < 55   ? "inline"
                                               : kind < 65 ? "top"
                                               : kind < 72 ? "left"
                                               : kind < 79 ? "right"
                                               : kind < 86 ? "bottom"
                                               : kind < 93 ? "full"
                                                           : "overlay"});
            if (kind < 55 && percent(random) < 25)
                attributes.push_back({"is-new-inline-row", "true"});
            if (percent(random) < 5)
                attributes.push_back({"is-scrollable", "true"});
            sizeChild(attributes, random, hasChildren);
            auto* child = dynamic_cast<CView*>(
                buildObject(state, *parent.view, "bench:view", "v" + std::to_string(window.viewCount), attributes,
                            hasChildren));
            if (!child)
                return;
            ++window.viewCount;
            all.push_back(child);
            if (hasChildren) {
                pending.push_back({child, parent.depth + 1});
                open.push_back(child);
            }
        }
    }
    // Children first: a view's initChilds runs once its subtree exists.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (CErrorChain* error = (*it)->initChilds()) {
            state.SkipWithError(takeErrorText(error).toUtf8().c_str());
            return;
        }
    for (CView* view : all)
        if (view->getChildren().count() == 0 && !window.fixedLeaf && view->mParentCView &&
            view->getAttrString("placement") == "inline" && isPixelSize(*view, "width") &&
            isPixelSize(*view->mParentCView, "width") && isPixelSize(*view->mParentCView, "height"))
            window.fixedLeaf = view;
}

// The root view's last step: the first layout pass and content-ready.
void finishRoot(benchmark::State& state, CWindowTree& window)
{
    if (CErrorChain* error = window.root->initChilds())
        state.SkipWithError(takeErrorText(error).toUtf8().c_str());
    window.root->markLoaded();
}

void printConfiguration()
{
#ifdef NDEBUG
    const char* asserts = "off";
#else
    const char* asserts = "on";
#endif
    std::printf("view tree: %d views, depth %d, at most %d siblings, a 1600 x 1200 window; one core; asserts %s\n",
                kViewCount, kMaxDepth, kMaxSiblings, asserts);
}

// Heap growth per view for the process's first tree and its first pass.
double firstTreeBytesPerView(benchmark::State& state)
{
    static const double bytesPerView = [&state] {
        const std::size_t before = mallocBytesInUse();
        CWindowTree window;
        buildTree(state, window);
        if (window.root)
            finishRoot(state, window);
        return double(mallocBytesInUse() - before) / double(window.viewCount);
    }();
    return bytesPerView;
}

void BM_FullPass(benchmark::State& state)
{
    setUpObjectModel();
    const double bytesPerView = firstTreeBytesPerView(state);
    CRecursionCounter recursions;
    setDebugLogSink(&recursions);
    long reports = 0;
    int viewCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<CWindowTree>();
        buildTree(state, *window);
        CCountingView::sReportCount = 0;
        state.ResumeTiming();
        if (window->root)
            finishRoot(state, *window);
        state.PauseTiming();
        reports = CCountingView::sReportCount;
        viewCount = window->viewCount;
        window.reset();
        state.ResumeTiming();
    }
    setDebugLogSink(nullptr);
    state.counters["views"] = viewCount;
    state.counters["reports"] = double(reports);
    state.counters["bytes/view"] = bytesPerView;
    state.counters["cut propagations"] = double(recursions.count);
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

void BM_OneLeafWidth(benchmark::State& state)
{
    setUpObjectModel();
    CWindowTree window;
    buildTree(state, window);
    if (!window.root)
        return;
    finishRoot(state, window);
    if (!window.fixedLeaf) {
        state.SkipWithError("no pixel-sized leaf in a pixel-sized container");
        return;
    }
    CRecursionCounter recursions;
    setDebugLogSink(&recursions);
    const std::string width = narrowForDebugLog(window.fixedLeaf->getAttrString("width"));
    const std::string wider = std::to_string(std::stoi(width) + 7);
    long moved = 0;
    long passes = 0;
    for (auto _ : state) {
        CErrorChain* error = window.fixedLeaf->setAttrText("width", (passes % 2 ? width : wider).c_str(), true);
        CCountingView::sReportCount = 0;
        if (!error)
            error = window.root->mArea->updateLayout();
        if (error) {
            state.SkipWithError(takeErrorText(error).toUtf8().c_str());
            break;
        }
        moved += CCountingView::sReportCount;
        ++passes;
    }
    setDebugLogSink(nullptr);
    state.counters["moved views"] = double(moved) / double(passes ? passes : 1);
    state.counters["per moved view"] =
        benchmark::Counter(double(moved), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cut propagations"] = double(recursions.count);
}
BENCHMARK(BM_OneLeafWidth)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    printConfiguration();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
