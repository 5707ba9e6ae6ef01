// The window renderer on an Xvfb of its own, with a 1920 x 1080 window opened and painted through
// the program's renderer:
// - full passes over a blending tree (an opaque root under 48 panels at 70 % holding 4 tiles at
//   50 % each) at pixel factors 1 and 2, on the calling thread with 0, 1, 2, 4 and 8 workers (the
//   worker limit lifted through its seam), in frames per second, with the heap calls per pass
//   after warm-up and the pixel memory (window bitmap, pooled sector bitmaps, static caches) in
//   window bitmaps;
// - one opaque fill of every pixel on the calling thread against a memcpy of the window bitmap;
// - a pass with nothing dirty;
// - the paint of the whole window at pixel factor 1 with nothing to re-render (the window
//   invalidated as an expose would, its WM_PAINT dispatched by the loop), beside a bare
//   XShmPutImage and an XPutImage of a surface of the same size, each ended by XSync, with the
//   ratios to each other and to the memcpy of the same bytes;
// - an XTest press until the view under the pointer has its "mouse-press", with nothing dirty
//   while the window renders at 40 frames per second: median and 99th percentile, through the
//   message loop as the program runs it.
#include "HeapHooks.h"
#include "MedianReporter.h"
#include "WindowTree.h"
#include "XvfbServer.h"

#include "Other/Colour/CColor.h"
#include "Platform/BitmapSurface.h"
#include "Platform/DisplayConnection.h"
#include "Platform/MessageLoop.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSector.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowClass.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qlx;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;

// Fills its part of each sector with an entry of one colour at its "fill-opacity" (1: opaque).
// Notes the arrival of its presses and ends the loop after the release of the last one awaited.
class CFillView : public CView {
public:
    static inline std::vector<Clock::time_point> sPressTimes;
    static inline std::atomic<int> sPressCount = 0;
    static inline int sAwaitedReleases = 0;

    bool prepareDraw() override
    {
        mFillOpacity = getAttrDouble("fill-opacity");
        return true;
    }
    void draw(CSector& sector) override { sector.mTarget->fillRect(sector.mDrawRect, colour(), 96, mFillOpacity); }
    CErrorChain* onMousePress(CAttrMap& parameters) override
    {
        sPressTimes.push_back(Clock::now());
        ++sPressCount;
        return CView::onMousePress(parameters);
    }
    CErrorChain* onMouseRelease(CAttrMap& parameters) override
    {
        if (--sAwaitedReleases == 0)
            postQuitMessage(0);
        return CView::onMouseRelease(parameters);
    }

private:
    static const CColor& colour()
    {
        static const CColor built = [] {
            CColor made;
            made.buildGradient(180, 120, 60, 0.5, 1.0, 0);
            return made;
        }();
        return built;
    }
    double mFillOpacity = 1;
};

const CCreatorEntry kBenchClasses[] = {
    {"bench:fill-view", createObject<CFillView>, CView::registerHandlers},
    {"", nullptr, nullptr},
};

void pumpMessages()
{
    CWindowMessage message;
    while (peekMessage(message))
        dispatchMessage(message);
}

// 8 x 6 panels of 240 x 180 at 70 %, each with 2 x 2 tiles at 50 %, in inline rows.
std::string blendingViews()
{
    std::string views;
    for (int panel = 0; panel < 48; ++panel) {
        views += "<bench:fill-view name=\"p" + std::to_string(panel) + "\" placement=\"inline\" width=\"240\" " +
                 "height=\"180\" fill-opacity=\"0.7\"" + (panel % 8 == 0 ? " is-new-inline-row=\"true\"" : "") + ">";
        for (int tile = 0; tile < 4; ++tile)
            views += "<bench:fill-view name=\"t" + std::to_string(tile) + "\" placement=\"inline\" width=\"120\" " +
                     "height=\"90\" fill-opacity=\"0.5\"" + (tile == 2 ? " is-new-inline-row=\"true\"" : "") + "/>";
        views += "</bench:fill-view>";
    }
    return views;
}

struct COpenWindow {
    std::unique_ptr<CBenchWindowTree> tree;
    CWindowRenderer* renderer = nullptr;
};

std::map<std::string, COpenWindow>& openWindows()
{
    static std::map<std::string, COpenWindow> windows;
    return windows;
}

// The window of that kind ("blend" or "opaque") at pixel factor 1 or 2, opened and painted once, as
// the main window of a tree of its own; null (and the benchmark skipped) when it cannot be. Its
// timers never tick: the benchmark runs the passes, and no timer thread posts meanwhile.
CWindowRenderer* window(benchmark::State& state, const std::string& kind, int pixelFactor)
{
    const std::string key = kind + std::to_string(pixelFactor);
    COpenWindow& open = openWindows()[key];
    if (open.renderer)
        return open.renderer;
    open.tree = std::make_unique<CBenchWindowTree>();
    const std::string renderer = CBenchWindowTree::rendererXml(
        std::string("is-main-window=\"true\" is-retina-mode=\"") + (pixelFactor == 2 ? "true" : "false") + "\"");
    const std::string error = open.tree->load(
        "<bench:fill-view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
            std::to_string(kHeight) + "\" window-alignment=\"center\" fill-opacity=\"1\">" + renderer +
            (kind == "blend" ? blendingViews() : std::string()) + "</bench:fill-view>",
        true);
    auto* found = open.tree->find<CWindowRenderer>("ui.main.window");
    if (!error.empty() || !found) {
        state.SkipWithError(error.empty() ? "no window" : error.c_str());
        return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!found->mIsPainted && Clock::now() < deadline) {
        pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!found->mIsPainted) {
        state.SkipWithError("the window was never painted");
        return nullptr;
    }
    if (found->mRootView->mArea->getScaleRecord()[0] != pixelFactor) {
        state.SkipWithError("the window has another pixel factor");
        return nullptr;
    }
    open.renderer = found;
    return found;
}

// The bytes of the window bitmap, the pooled sector bitmaps and the sectors' static caches.
double pixelBytes(const CSectorMap& map)
{
    const auto bytes = [](const CLinearBitmap& bitmap) { return 4.0 * bitmap.getWidth() * bitmap.getHeight(); };
    double total = bytes(map.mWindowBitmap);
    for (const CLinearBitmap* pooled : map.mBitmapPool)
        total += bytes(*pooled);
    for (const CSector* sector : map.mSectors)
        total += bytes(sector->mStaticCache);
    return total;
}

// Whole passes: the root invalidated, then the renderer's pass.
void BM_FullPass(benchmark::State& state)
{
    const int pixelFactor = int(state.range(0));
    CWindowRenderer* renderer = window(state, state.range(2) ? "blend" : "opaque", pixelFactor);
    if (!renderer)
        return;
    CWindowRenderer::sWorkerLimitOverride = int32_t(state.range(1));
    const auto pass = [&] {
        renderer->mRootView->invalidate();
        return renderer->renderWindow(false);
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        discardError(pass());
    const long long callsBefore = heaphooks::gCallCount.load();
    for (auto _ : state)
        if (CErrorChain* error = pass())
            return state.SkipWithError(takeErrorText(error).toUtf8().c_str());
    // Read before the counters, whose map takes its nodes from the heap.
    const long long calls = heaphooks::gCallCount.load() - callsBefore;
    const double passes = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["heap_calls_per_pass"] = double(calls) / passes;
    const CSectorMap& map = *renderer->mRootView->mSectorMap;
    state.counters["pixel_memory_in_window_bitmaps"] = pixelBytes(map) / (4.0 * map.mWindowBitmap.getWidth() * map.mWindowBitmap.getHeight());
    CWindowRenderer::sWorkerLimitOverride = -1;
    pumpMessages();
}
// Pixel factor, workers beside the calling thread, blending tree (1) or the opaque root alone (0).
BENCHMARK(BM_FullPass)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 4, 8}, {1}})
    ->Args({1, 0, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The peer of the opaque pass on one thread: a memcpy of as many bytes as the window bitmap.
void BM_WindowBitmapMemcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(std::size_t(kWidth) * kHeight * 4, 0x5A), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(from.size()));
}
BENCHMARK(BM_WindowBitmapMemcpy)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

Display* xDisplay() { return static_cast<Display*>(CDisplayConnection::current()->nativeDisplay()); }

// Whole-window puts, each ended by XSync so that the server has drawn the bytes, as many per put as
// the memcpy copies.
template <class Put>
void timeBlits(benchmark::State& state, Put put)
{
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        put();
        XSync(xDisplay(), False);
    }
    for (auto _ : state) {
        put();
        XSync(xDisplay(), False);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight * 4);
}

// The renderer's paint: the whole window invalidated as an expose would, and its WM_PAINT taken
// and dispatched by the loop, or dispatched without the loop's reading of the display; nothing is
// dirty, so the paint only puts the window bitmap.
void paintWholeWindow(WindowHandle handle, bool isThroughLoop)
{
    invalidateWindowRect(handle, nullptr);
    if (isThroughLoop)
        pumpMessages();
    else
        dispatchMessage({handle, WM_PAINT, 0, 0});
}

// Skips the benchmark when the paints left the window invalid or rendered it again.
void checkPaintedOnly(benchmark::State& state, const CWindowRenderer& renderer, uint32_t rendersBefore)
{
    CPixelRect left;
    if (getUpdateRect(WindowHandle(renderer.mWindowHandle), left) || renderer.mRenderCount != rendersBefore)
        state.SkipWithError("the paint left the window invalid or rendered again");
}

// The peer: the layer's surface of the window's size, its put one XShmPutImage of a shared segment
// or one XPutImage sending the bytes, nothing else. False (the benchmark skipped) without it.
bool makeWindowSurface(benchmark::State& state, bool isShared, CBitmapSurface& surface)
{
    CBitmapSurface::setSharedMemoryAllowed(isShared);
    CBitmapSurface::EStage stage;
    const bool isMade = !surface.resize(kWidth, kHeight, stage).isFailure();
    CBitmapSurface::setSharedMemoryAllowed(true);
    if (!isMade || surface.isShared() != isShared) {
        state.SkipWithError(isMade ? "the server attached no shared segment" : "no surface");
        return false;
    }
    std::memset(surface.pixels(), 0x5A, std::size_t(surface.strideBytes()) * kHeight);
    return true;
}

// The paint through the loop (1) or dispatched alone (0).
void BM_FullBlitPaint(benchmark::State& state)
{
    CWindowRenderer* renderer = window(state, "opaque", 1);
    if (!renderer)
        return;
    const uint32_t rendersBefore = renderer->mRenderCount;
    timeBlits(state, [&] { paintWholeWindow(WindowHandle(renderer->mWindowHandle), state.range(0) != 0); });
    checkPaintedOnly(state, *renderer, rendersBefore);
}

// The peer on the same window, shared (1) or sent (0).
void BM_FullBlitBare(benchmark::State& state)
{
    CWindowRenderer* renderer = window(state, "opaque", 1);
    CBitmapSurface surface;
    if (!renderer || !makeWindowSurface(state, state.range(0) != 0, surface))
        return;
    const uint64_t drawable = getWindowNativeId(WindowHandle(renderer->mWindowHandle));
    timeBlits(state, [&] { surface.put(drawable, 0, 0, kWidth, kHeight, 0, 0); });
}

// The paint through the loop and the bare shared put in turn, each timed on its own, so that a change
// of the machine's load between the cases above cannot tilt their ratio: the medians (ms) and it.
void BM_FullBlitInTurn(benchmark::State& state)
{
    CWindowRenderer* renderer = window(state, "opaque", 1);
    CBitmapSurface surface;
    if (!renderer || !makeWindowSurface(state, true, surface))
        return;
    const auto handle = WindowHandle(renderer->mWindowHandle);
    const uint32_t rendersBefore = renderer->mRenderCount;
    std::vector<double> paints, puts;
    const auto timed = [](std::vector<double>& samples, auto&& put) {
        const auto start = Clock::now();
        put();
        XSync(xDisplay(), False);
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    for (auto _ : state) {
        timed(paints, [&] { paintWholeWindow(handle, true); });
        timed(puts, [&] { surface.put(getWindowNativeId(handle), 0, 0, kWidth, kHeight, 0, 0); });
    }
    checkPaintedOnly(state, *renderer, rendersBefore);
    const auto median = [](std::vector<double>& samples) {
        std::sort(samples.begin(), samples.end());
        return samples.empty() ? 0.0 : samples[samples.size() / 2];
    };
    const double paint = median(paints), put = median(puts);
    state.counters["paint_ms"] = paint;
    state.counters["xshmputimage_ms"] = put;
    state.counters["paint_over_xshmputimage"] = put > 0 ? paint / put : 0.0;
}
BENCHMARK(BM_FullBlitPaint)
    ->ArgName("loop")
    ->Arg(1)
    ->Arg(0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullBlitBare)
    ->ArgName("shm")
    ->Arg(1)
    ->Arg(0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullBlitInTurn)->UseRealTime()->Unit(benchmark::kMillisecond);

// The medians of the blits side by side (ms), and the paint against the bare shared put.
void printBlitRatios(const CMedianReporter& reporter)
{
    const auto median = [&](const std::string& name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? 0.0 : found->second;
    };
    const double paint = median("BM_FullBlitPaint/loop:1"), dispatched = median("BM_FullBlitPaint/loop:0"), shared = median("BM_FullBlitBare/shm:1"),
                 sent = median("BM_FullBlitBare/shm:0"), copy = median("BM_WindowBitmapMemcpy/");
    if (paint <= 0 || shared <= 0 || copy <= 0) {
        std::printf("full blit: a case is missing\n");
        return;
    }
    std::printf("Full blit %d x %d at pixel factor 1 (medians): paint through the loop %.3f ms (dispatched alone "
                "%.3f ms), XShmPutImage %.3f ms, XPutImage %.3f ms, memcpy %.3f ms; paint / XShmPutImage %.2f "
                "(dispatched alone %.2f; target <= 1.2); against the memcpy: paint %.2f, XShmPutImage %.2f, "
                "XPutImage %.2f\n",
                kWidth, kHeight, paint, dispatched, shared, sent, copy, paint / shared, dispatched / shared,
                paint / copy, shared / copy, sent / copy);
}

// Nothing dirty: the pass only looks.
void BM_EmptyPass(benchmark::State& state)
{
    CWindowRenderer* renderer = window(state, "blend", 1);
    if (!renderer)
        return;
    discardError(renderer->renderWindow(false));
    const long long callsBefore = heaphooks::gCallCount.load();
    for (auto _ : state)
        if (CErrorChain* error = renderer->renderWindow(false))
            return state.SkipWithError(takeErrorText(error).toUtf8().c_str());
    state.counters["heap_calls_per_pass"] =
        double(heaphooks::gCallCount.load() - callsBefore) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_EmptyPass)->Unit(benchmark::kMicrosecond);

// Press to "mouse-press" through the program's message loop, the render timer ticking at 40
// frames per second over a window with nothing dirty. A second connection presses and releases
// in the middle of the window about every 35 ms; the loop ends after the last release.
void pressLatency(const std::string& displayName)
{
    constexpr int kPresses = 200;
    for (auto& [key, open] : openWindows())
        open.tree.reset();
    openWindows().clear();
    pumpMessages();
    // The window of the benchmarks above, opened on its own.
    COpenWindow open;
    open.tree = std::make_unique<CBenchWindowTree>();
    const std::string error = open.tree->load(
        "<bench:fill-view name=\"main\" is-root-view=\"true\" width=\"640\" height=\"400\" window-alignment=\"center\" "
        "fill-opacity=\"1\">" + CBenchWindowTree::rendererXml("is-main-window=\"true\"") + "</bench:fill-view>",
        false);
    auto* renderer = open.tree->find<CWindowRenderer>("ui.main.window");
    if (!error.empty() || !renderer) {
        std::printf("press latency: the window did not open (%s)\n", error.c_str());
        return;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!renderer->mIsPainted && Clock::now() < deadline) {
        pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Display* peer = XOpenDisplay(displayName.c_str());
    if (!peer || !renderer->mIsPainted) {
        std::printf("press latency: no painted window or no second connection\n");
        return;
    }
    CFillView::sPressTimes.clear();
    CFillView::sPressCount = 0;
    CFillView::sAwaitedReleases = kPresses;
    std::vector<Clock::time_point> sent;
    std::thread presser([&] {
        XTestFakeMotionEvent(peer, 0, kWidth / 2, kHeight / 2, CurrentTime);
        XFlush(peer);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int press = 0; press < kPresses; ++press) {
            // Each press 8 pixels from the last: no double clicks.
            XTestFakeMotionEvent(peer, 0, kWidth / 2 + press % 2 * 8, kHeight / 2, CurrentTime);
            XFlush(peer);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sent.push_back(Clock::now());
            XTestFakeButtonEvent(peer, 1, True, CurrentTime);
            XFlush(peer);
            const auto waitEnd = Clock::now() + std::chrono::seconds(1);
            while (CFillView::sPressCount <= press && Clock::now() < waitEnd)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            XTestFakeButtonEvent(peer, 1, False, CurrentTime);
            XFlush(peer);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    CWindowMessage message;
    while (getMessage(message) > 0)
        dispatchMessage(message);
    presser.join();
    XCloseDisplay(peer);
    std::vector<double> latencies;
    for (std::size_t index = 0; index < sent.size() && index < CFillView::sPressTimes.size(); ++index)
        latencies.push_back(std::chrono::duration<double, std::milli>(CFillView::sPressTimes[index] - sent[index]).count());
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) {
        std::printf("press latency: no press arrived\n");
        return;
    }
    const auto at = [&](double fraction) { return latencies[std::size_t(fraction * double(latencies.size() - 1))]; };
    std::printf("Press to mouse-press at 40 frames/s, nothing dirty: %zu of %d presses, median %.3f ms, 99th %.3f ms, "
                "max %.3f ms (target: median <= 1 ms, 99th <= 5 ms)\n",
                latencies.size(), kPresses, at(0.5), at(0.99), latencies.back());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    test::CXvfbServer server;
    if (const std::string failure = server.start(); !failure.empty()) {
        std::fprintf(stderr, "no Xvfb: %s\n", failure.c_str());
        return 1;
    }
    if (CDisplayConnection::open(server.displayName().c_str()).isFailure()) {
        std::fprintf(stderr, "no display connection\n");
        return 1;
    }
    CBenchWindowTree::registerClasses(kBenchClasses);
    if (CErrorChain* error = CWindowClass::instance().init("Bench ")) {
        std::fprintf(stderr, "%s\n", takeErrorText(error).toUtf8().c_str());
        return 1;
    }
    std::printf("Window renderer, %d x %d on Xvfb, %u processors, %s build\n", kWidth, kHeight,
                std::thread::hardware_concurrency(),
#ifdef NDEBUG
                "release"
#else
                "release with assertions"
#endif
    );
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printBlitRatios(reporter);
    pressLatency(server.displayName());
    openWindows().clear();
    pumpMessages();
    benchmark::Shutdown();
    CDisplayConnection::close();
    return 0;
}
