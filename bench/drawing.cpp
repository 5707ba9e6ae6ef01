// The rasteriser against memcpy and pixman on the same buffers, 1920 x 1080 and 240 x 144: whole
// copies, opaque and translucent fills, bitmap blends, and strings of glyph masks against
// pixman_composite_glyphs. Each case runs beside its peer, five times interleaved; after the run a
// table gives the medians' ratios and the heap bytes a steady drawing loop took.
#include "MedianReporter.h"

#include "Other/Colour/CColor.h"
#include "Other/Image/CImageLayer.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/PixelKernels.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using qlx::CLinearBitmap;

struct SSize {
    int width, height;
};
constexpr SSize kSizes[] = {{1920, 1080}, {240, 144}};
constexpr int kGlyphCount = 95, kGlyphWidth = 9, kGlyphHeight = 14, kGlyphAdvance = 8, kLineHeight = 16;

struct CFixture {
    CLinearBitmap target, source;
    pixman_image_t* pixmanTarget = nullptr;
    pixman_image_t* pixmanSource = nullptr;
    explicit CFixture(SSize size)
    {
        (void)target.resize(size.width, size.height, true);
        (void)source.resize(size.width, size.height, false);
        std::mt19937 random(1);
        for (int i = 0; i < source.getStride() * source.getHeight(); ++i)
            source.getPixels()[i] = std::uint8_t(random());
        pixmanTarget = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.width, size.height,
                                                reinterpret_cast<std::uint32_t*>(target.getPixels()), target.getStride());
        pixmanSource = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.width, size.height,
                                                reinterpret_cast<std::uint32_t*>(source.getPixels()), source.getStride());
    }
    ~CFixture()
    {
        pixman_image_unref(pixmanTarget);
        pixman_image_unref(pixmanSource);
    }
};

CFixture& fixture(int index)
{
    static std::unique_ptr<CFixture> fixtures[2];
    if (!fixtures[index])
        fixtures[index] = std::make_unique<CFixture>(kSizes[index]);
    return *fixtures[index];
}

const qlx::CColor& testColor()
{
    static const qlx::CColor color = [] {
        qlx::CColor c;
        c.buildGradient(230, 140, 20, 0.5, 1.0, 0.0);
        return c;
    }();
    return color;
}

// Glyph-like masks: anti-aliased rings of varied size, as 1-byte layers and as pixman a8 images.
struct CGlyphs {
    std::vector<std::unique_ptr<qlx::CImageLayer>> layers;
    std::vector<qlx::CPreparedLayer> prepared;
    std::vector<std::vector<std::uint8_t>> masks;
    pixman_glyph_cache_t* cache = pixman_glyph_cache_create();
    std::vector<const void*> handles;
    CGlyphs()
    {
        const int stride = (kGlyphWidth + 3) & ~3;
        for (int g = 0; g < kGlyphCount; ++g) {
            std::vector<std::uint8_t> coverage(kGlyphWidth * kGlyphHeight), mask(stride * kGlyphHeight, 0);
            const double radius = 2.5 + (g % 7) * 0.3;
            for (int y = 0; y < kGlyphHeight; ++y)
                for (int x = 0; x < kGlyphWidth; ++x) {
                    const double distance = std::hypot(x - 4.0, y - 7.0 - (g % 3));
                    const double value = std::clamp(1.5 - std::fabs(distance - radius), 0.0, 1.0);
                    coverage[y * kGlyphWidth + x] = mask[y * stride + x] = std::uint8_t(255 * value);
                }
            auto layer = std::make_unique<qlx::CImageLayer>();
            layer->encode(0, coverage.data(), kGlyphWidth, kGlyphHeight, 8, 0, -kGlyphHeight, 0, 0, 0, kGlyphAdvance, 1,
                          -1.0, false, 0, -1);
            qlx::CPreparedLayer record;
            record.init(layer.get(), testColor(), 1.0, true, 1.0);
            prepared.push_back(record);
            layers.push_back(std::move(layer));
            masks.push_back(std::move(mask));
            pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8, kGlyphWidth, kGlyphHeight,
                                                             reinterpret_cast<std::uint32_t*>(masks.back().data()), stride);
            pixman_glyph_cache_freeze(cache);
            handles.push_back(pixman_glyph_cache_insert(cache, nullptr, reinterpret_cast<void*>(std::intptr_t(g + 1)), 0,
                                                        kGlyphHeight, image));
            pixman_glyph_cache_thaw(cache);
            pixman_image_unref(image);
        }
    }
};

CGlyphs& glyphs()
{
    static CGlyphs instance;
    return instance;
}

// Lines of text filling the bitmap, glyph g at x advancing by kGlyphAdvance.
int glyphsPerBitmap(SSize size) { return (size.width / kGlyphAdvance - 1) * (size.height / kLineHeight - 1); }

void setCounters(benchmark::State& state, SSize size)
{
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(size.width) * size.height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void copyOurs(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        f.target.copyFrom(f.source);
        benchmark::ClobberMemory();
    }
    setCounters(state, kSizes[state.range(0)]);
}
void copyMemcpy(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        std::memcpy(f.target.getPixels(), f.source.getPixels(), std::size_t(f.source.getStride()) * f.source.getHeight());
        benchmark::ClobberMemory();
    }
    setCounters(state, kSizes[state.range(0)]);
}

void fillOurs(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    const double opacity = state.range(1) ? 1.0 : 0.5;
    for (auto _ : state) {
        f.target.fillRect({0, 0, f.target.getWidth(), f.target.getHeight()}, testColor(), 200, opacity);
        benchmark::ClobberMemory();
    }
    setCounters(state, kSizes[state.range(0)]);
}
void fillPixman(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    const std::uint8_t* entry = testColor().getTable() + 800;
    const bool opaque = state.range(1) != 0;
    const std::uint16_t alpha = opaque ? 0xFFFF : 0x8000;
    auto premultiply = [&](int byte) { return std::uint16_t(byte * 257 * alpha / 0xFFFF); };
    const pixman_color_t color = {premultiply(entry[2]), premultiply(entry[1]), premultiply(entry[0]), alpha};
    const pixman_rectangle16_t rect = {0, 0, std::uint16_t(f.target.getWidth()), std::uint16_t(f.target.getHeight())};
    for (auto _ : state) {
        pixman_image_fill_rectangles(opaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, f.pixmanTarget, &color, 1, &rect);
        benchmark::ClobberMemory();
    }
    setCounters(state, kSizes[state.range(0)]);
}

void blendOurs(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        f.target.blend(f.source, 0.5, {0, 0, f.target.getWidth(), f.target.getHeight()});
        benchmark::ClobberMemory();
    }
    setCounters(state, kSizes[state.range(0)]);
}
void blendPixman(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    const pixman_color_t half = {0, 0, 0, 0x8000};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, f.pixmanSource, mask, f.pixmanTarget, 0, 0, 0, 0, 0, 0,
                                 f.target.getWidth(), f.target.getHeight());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    setCounters(state, kSizes[state.range(0)]);
}

void glyphCounters(benchmark::State& state)
{
    state.counters["Mglyph/s"] = benchmark::Counter(double(glyphsPerBitmap(kSizes[state.range(0)])) *
                                                        state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
void glyphsOurs(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    CGlyphs& g = glyphs();
    const SSize size = kSizes[state.range(0)];
    const qlx::CIntRect clip = {0, 0, size.width, size.height};
    for (auto _ : state) {
        int index = 0;
        for (int y = kLineHeight; y + kLineHeight <= size.height; y += kLineHeight)
            for (int x = 0; x + 2 * kGlyphAdvance <= size.width; x += kGlyphAdvance)
                f.target.drawPreparedLayer(g.prepared[index++ % kGlyphCount], x, y, clip);
        benchmark::ClobberMemory();
    }
    glyphCounters(state);
}
void glyphsPixman(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    CGlyphs& g = glyphs();
    const SSize size = kSizes[state.range(0)];
    std::vector<pixman_glyph_t> placed;
    int index = 0;
    for (int y = kLineHeight; y + kLineHeight <= size.height; y += kLineHeight)
        for (int x = 0; x + 2 * kGlyphAdvance <= size.width; x += kGlyphAdvance)
            placed.push_back({x, y, g.handles[index++ % kGlyphCount]});
    const std::uint8_t* entry = testColor().getTable() + 1020;
    const pixman_color_t color = {std::uint16_t(entry[2] * 257), std::uint16_t(entry[1] * 257),
                                  std::uint16_t(entry[0] * 257), 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&color);
    for (auto _ : state) {
        pixman_composite_glyphs(PIXMAN_OP_OVER, solid, f.pixmanTarget, PIXMAN_a8, 0, 0, 0, 0, 0, 0, size.width,
                                size.height, g.cache, int(placed.size()), placed.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    glyphCounters(state);
}

void registerPair(const char* ours, void (*oursFunction)(benchmark::State&), const char* peer,
                  void (*peerFunction)(benchmark::State&), std::vector<std::vector<std::int64_t>> args)
{
    for (const auto& a : args) {
        benchmark::RegisterBenchmark(ours, oursFunction)->Args(a)->Repetitions(5)->ReportAggregatesOnly(false);
        benchmark::RegisterBenchmark(peer, peerFunction)->Args(a)->Repetitions(5)->ReportAggregatesOnly(false);
    }
}

// Heap bytes taken by 100 steady frames of fills, blends, copies and glyphs after a first one.
long steadyHeapBytes()
{
    CFixture& f = fixture(1);
    CGlyphs& g = glyphs();
    auto frame = [&] {
        f.target.copyFrom(f.source);
        f.target.fillRect({3, 3, 100, 50}, testColor(), 128, 0.6);
        f.target.blend(f.source, 0.3, {0, 0, 240, 144});
        for (int i = 0; i < 40; ++i)
            f.target.drawPreparedLayer(g.prepared[i], 8 * i % 200, 40, {0, 0, 240, 144});
    };
    frame();
    const long before = long(mallinfo2().uordblks);
    for (int i = 0; i < 100; ++i)
        frame();
    return long(mallinfo2().uordblks) - before;
}

} // namespace

int main(int argc, char** argv)
{
    std::printf("rasteriser against memcpy and pixman %s; pixel kernels: %s\n", pixman_version_string(),
                qlx::pixels::hasAvx2Kernels() ? "AVX2" : "generic");
#ifdef NDEBUG
    std::printf("build: optimised, assertions off\n");
#else
    std::printf("build: optimised, assertions on\n");
#endif
    const std::vector<std::vector<std::int64_t>> sizes = {{0}, {1}};
    registerPair("copy/ours", copyOurs, "copy/memcpy", copyMemcpy, sizes);
    registerPair("fill/ours", fillOurs, "fill/pixman", fillPixman, {{0, 1}, {1, 1}, {0, 0}, {1, 0}});
    registerPair("blend/ours", blendOurs, "blend/pixman", blendPixman, sizes);
    registerPair("glyphs/ours", glyphsOurs, "glyphs/pixman", glyphsPixman, sizes);
    benchmark::Initialize(&argc, argv);
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-28s %14s\n", "case", "peer / ours");
    for (const auto& [name, ours] : reporter.medians) {
        if (name.find("/ours") == std::string::npos)
            continue;
        std::string peer = name;
        for (const char* candidate : {"/memcpy", "/pixman"}) {
            std::string tried = name;
            tried.replace(tried.find("/ours"), 5, candidate);
            if (reporter.medians.count(tried))
                peer = tried;
        }
        if (peer != name)
            std::printf("%-28s %14.2f\n", name.c_str(), reporter.medians[peer] / ours);
    }
    std::printf("sizes: 0 = 1920 x 1080, 1 = 240 x 144; fill second argument 1 opaque, 0 translucent 0.5\n");
    std::printf("heap bytes taken by 100 steady frames: %ld\n", steadyHeapBytes());
    return 0;
}
