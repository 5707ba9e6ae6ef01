// The prepare pass over 200 image layers requested at 1.5 (each source its own rescale), on 1, 2,
// 4 and 8 threads (the calling one and its workers), against plain getScaled calls on one thread.
// Each iteration starts from fresh layers, since a source is rescaled only once per scale. A
// warm pass (every copy known, records filled at once) is measured with its heap growth and its
// calls to the C heap (none means every block came from the pools).
#include "HeapHooks.h"
#include "HeapUsage.h"

#include "Core/System/CWorkerThreadPool.h"
#include "Other/Colour/CColor.h"
#include "Other/Image/CImageLayer.h"
#include "Other/Image/CImageTexture.h"
#include "Other/Image/CImageTextureProvider.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace qlx;

constexpr int kLayerCount = 200;
constexpr double kImageScale = 1.5;

class CTextureSet : public CImageTextureProvider {
public:
    CTextureSet() : mTexture(1.0, 1024, 1024, 4)
    {
        std::uint32_t seed = 12345;
        for (int i = 0; i < 1024 * 1024 * 4; ++i) {
            seed = seed * 1103515245 + 12345;
            mTexture.getPixels()[i] = std::uint8_t(seed >> 16);
        }
    }
    CImageTexture* getTexture(std::int32_t index) override { return index == 0 ? &mTexture : nullptr; }
    void registerLayer(CImageLayerData*) override {}

    // Layers of 24..87 x 16..63 pixels spread over the texture, as controls' frames and glyphs are.
    std::vector<std::unique_ptr<CImageLayer>> makeLayers()
    {
        std::vector<std::unique_ptr<CImageLayer>> layers;
        for (int index = 0; index < kLayerCount; ++index) {
            auto layer = std::make_unique<CImageLayer>(this);
            layer->mWidth = 24 + index * 7 % 64;
            layer->mHeight = 16 + index * 5 % 48;
            layer->mBytesPerPixel = 4;
            layer->mTextureIndex = 0;
            layer->mTextureX = index % 10 * 100;
            layer->mTextureY = index / 10 * 48;
            layers.push_back(std::move(layer));
        }
        return layers;
    }

private:
    CImageTexture mTexture;
};

CTextureSet& textures()
{
    static CTextureSet set;
    return set;
}

void queueAll(CWindowSharedData& sharedData, std::vector<std::unique_ptr<CImageLayer>>& layers, const CColor& color)
{
    for (auto& layer : layers)
        sharedData.addPrepareItem(sharedData.takePreparedLayer(), layer.get(), &color, 1.0, true, kImageScale);
}

void BM_PreparePass(benchmark::State& state)
{
    const int threads = int(state.range(0));
    CColor color;
    for (auto _ : state) {
        state.PauseTiming();
        auto layers = textures().makeLayers();
        auto sharedData = std::make_unique<CWindowSharedData>();
        state.ResumeTiming();
        queueAll(*sharedData, layers, color);
        sharedData->prepare(threads - 1);
        state.PauseTiming();
        sharedData.reset();
        layers.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLayerCount);
}
BENCHMARK(BM_PreparePass)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainGetScaled(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto layers = textures().makeLayers();
        state.ResumeTiming();
        for (auto& layer : layers)
            benchmark::DoNotOptimize(layer->getScaled(kImageScale));
        state.PauseTiming();
        layers.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLayerCount);
}
BENCHMARK(BM_PlainGetScaled)->UseRealTime()->Unit(benchmark::kMillisecond);

// Every copy known: the pass only fills and recycles records. Heap growth and heap calls per pass
// after the first passes.
void BM_WarmPreparePass(benchmark::State& state)
{
    CColor color;
    auto layers = textures().makeLayers();
    CWindowSharedData sharedData;
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        queueAll(sharedData, layers, color);
        sharedData.prepare(7);
    }
    const std::size_t before = mallocBytesInUse();
    const long long callsBefore = heaphooks::gCallCount.load();
    for (auto _ : state) {
        queueAll(sharedData, layers, color);
        sharedData.prepare(7);
    }
    state.counters["heap_calls_per_pass"] =
        double(heaphooks::gCallCount.load() - callsBefore) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["heap_growth_bytes"] = double(mallocBytesInUse()) - double(before);
    state.SetItemsProcessed(state.iterations() * kLayerCount);
}
BENCHMARK(BM_WarmPreparePass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
