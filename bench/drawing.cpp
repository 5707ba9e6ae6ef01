// The rasteriser against memcpy, pixman and cairo on the same buffers, 1920 x 1080 and 240 x 144:
// whole copies, opaque and translucent fills, bitmap blends, and strings of glyph masks against
// pixman_composite_glyphs; at 1920 x 1080 brushed polylines of several widths and a stroked graph
// against cairo_stroke, and filled graphs against cairo_fill with a linear gradient, each also
// against a memcpy of as many bytes as it changes. Each case runs beside its peers, five times
// interleaved; after the run a table gives the medians' ratios and the heap bytes a steady drawing
// loop took.
#include "MedianReporter.h"
#include "support/DiscBrush.h"

#include "Other/Colour/CColor.h"
#include "Other/Image/CImageLayer.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/CStrokeBrush.h"
#include "UI/Drawing/CVectorShape.h"
#include "UI/Drawing/PixelKernels.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using qlx::CLinearBitmap;

// Times the rasteriser next to the same work done by memcpy, pixman or cairo, then prints how the
// medians compare. The bitmaps are built on first use, one pair per size, and the pixman images
// and cairo surfaces are laid over the same pixel memory, so the contenders write to one target.
// Glyphs, point lists, vector cases and byte counts are also made once and kept. main registers
// each case and its peers under names that differ in one part, runs them through a reporter that
// collects medians, and pairs the results by swapping that part.
struct SSize {
    int width, height;
};
// The position here is the first benchmark argument of the copy, fill, blend and glyph cases and
// also the fixture index; the vector cases use entry 0 and the heap measurement entry 1, both with
// the sizes written out as literals.
constexpr SSize kSizes[] = {{1920, 1080}, {240, 144}};
// The advance is one less than the mask width, so neighbouring masks overlap by a column; lines
// are 16 apart and masks 14 high, so rows do not touch.
constexpr int kGlyphCount = 95, kGlyphWidth = 9, kGlyphHeight = 14, kGlyphAdvance = 8, kLineHeight = 16;

// The pixman images point into the bitmaps' pixels without owning them, so the bitmaps must not be
// resized once the constructor has run.
struct CFixture {
    CLinearBitmap target, source;
    pixman_image_t* pixmanTarget = nullptr;
    pixman_image_t* pixmanSource = nullptr;
    explicit CFixture(SSize size)
    {
        (void)target.resize(size.width, size.height, true);
        (void)source.resize(size.width, size.height, false);
        std::mt19937 random(1);
        // Runs over stride times height, so any padding at the row ends is filled as well; the
        // cast keeps the low 8 bits of each draw.
        for (int i = 0; i < source.getStride() * source.getHeight(); ++i)
            source.getPixels()[i] = std::uint8_t(random());
        // The x8 format makes pixman ignore the fourth byte and take each pixel as opaque. The row
        // length is passed in bytes, though the pointer is to 32-bit words.
        pixmanTarget = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.width, size.height,
                                                reinterpret_cast<std::uint32_t*>(target.getPixels()), target.getStride());
        pixmanSource = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.width, size.height,
                                                reinterpret_cast<std::uint32_t*>(source.getPixels()), source.getStride());
    }
    // The body runs before the members are destroyed, so the images are released while the pixels
    // they refer to still exist.
    ~CFixture()
    {
        pixman_image_unref(pixmanTarget);
        pixman_image_unref(pixmanSource);
    }
};

// Takes 0 or 1. Benchmarks of one size share the target, so each starts from the pixels the
// previous one left.
CFixture& fixture(int index)
{
    static std::unique_ptr<CFixture> fixtures[2];
    if (!fixtures[index])
        fixtures[index] = std::make_unique<CFixture>(kSizes[index]);
    return *fixtures[index];
}

// Static, because the vector shapes keep its address; the pixman and cairo cases read their colour
// from its table so that all contenders paint from the same entries.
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
    // Held by pointer so that a layer keeps its address while the vector grows; the prepared
    // records are initialised with that address.
    std::vector<std::unique_ptr<qlx::CImageLayer>> layers;
    std::vector<qlx::CPreparedLayer> prepared;
    std::vector<std::vector<std::uint8_t>> masks;
    pixman_glyph_cache_t* cache = pixman_glyph_cache_create();
    std::vector<const void*> handles;
    CGlyphs()
    {
        // pixman wants rows in multiples of 4 bytes: (9 + 3) & ~3 = 12, which leaves 3 zero bytes
        // after each mask row, while the coverage given to the layer is packed at 9.
        const int stride = (kGlyphWidth + 3) & ~3;
        for (int g = 0; g < kGlyphCount; ++g) {
            std::vector<std::uint8_t> coverage(kGlyphWidth * kGlyphHeight), mask(stride * kGlyphHeight, 0);
            // Radii run from 2.5 to 4.3 in 7 steps and the centre takes 3 heights, so the shapes
            // repeat after 21 glyphs.
            const double radius = 2.5 + (g % 7) * 0.3;
            for (int y = 0; y < kGlyphHeight; ++y)
                for (int x = 0; x < kGlyphWidth; ++x) {
                    const double distance = std::hypot(x - 4.0, y - 7.0 - (g % 3));
                    // Full coverage within half a pixel of the circle, none from 1.5 pixels on: a
                    // pixel 1 away gets 0.5, stored as 127.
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
            // pixman accepts an insertion only while the cache is frozen.
            pixman_glyph_cache_freeze(cache);
            // The glyph number plus one is the key, distinct for each glyph. The origin (0, 14)
            // puts the mask above the drawing position: at y = 16 it covers rows 2 to 15.
            handles.push_back(pixman_glyph_cache_insert(cache, nullptr, reinterpret_cast<void*>(std::intptr_t(g + 1)), 0,
                                                        kGlyphHeight, image));
            pixman_glyph_cache_thaw(cache);
            // The cache holds its own glyph by now, so our reference to the image can go.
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

// Call after the timed loop, when the iteration count is final; a rate counter is divided by the
// elapsed time.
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
        // Makes the compiler treat the pixels as read, so the writes of an iteration cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    setCounters(state, kSizes[state.range(0)]);
}
void copyMemcpy(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        // Copies whole rows with any padding, which assumes that both bitmaps have the same
        // stride, as they do when made with equal sizes.
        std::memcpy(f.target.getPixels(), f.source.getPixels(), std::size_t(f.source.getStride()) * f.source.getHeight());
        benchmark::ClobberMemory();
    }
    setCounters(state, kSizes[state.range(0)]);
}

void fillOurs(benchmark::State& state)
{
    CFixture& f = fixture(int(state.range(0)));
    // The second argument chooses opaque for any value but 0.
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
    // Entries are 4 bytes, so byte 800 is entry 200, the index fillOurs passes; blue, green and
    // red lie in that order.
    const std::uint8_t* entry = testColor().getTable() + 800;
    const bool opaque = state.range(1) != 0;
    // pixman's 16-bit alpha: 0x8000 of 0xFFFF is 0.5 to within a hundredth of a per cent.
    const std::uint16_t alpha = opaque ? 0xFFFF : 0x8000;
    auto premultiply = [&](int byte) { return std::uint16_t(byte * 257 * alpha / 0xFFFF); };
    const pixman_color_t color = {premultiply(entry[2]), premultiply(entry[1]), premultiply(entry[0]), alpha};
    const pixman_rectangle16_t rect = {0, 0, std::uint16_t(f.target.getWidth()), std::uint16_t(f.target.getHeight())};
    for (auto _ : state) {
        // SRC overwrites without looking at the target, while OVER is needed to mix with it.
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
    // Only the alpha of the mask counts. As the source is opaque, OVER then mixes half source with
    // half target, like the 0.5 in blendOurs.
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

// glyphsPerBitmap must agree with the loops of both glyph benchmarks: 1920 x 1080 gives 239
// columns and 66 rows, 15 774 glyphs.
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
        // Restarts in each iteration, so the same glyph lands in the same place every time.
        int index = 0;
        // The first line starts one line height down. Columns stop two advances before the edge:
        // the last x is 1904 at width 1920, so a 9-pixel mask ends inside.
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
    // Positions are worked out once, before timing, and handed over as one list; they follow the
    // same order as in glyphsOurs.
    std::vector<pixman_glyph_t> placed;
    int index = 0;
    for (int y = kLineHeight; y + kLineHeight <= size.height; y += kLineHeight)
        for (int x = 0; x + 2 * kGlyphAdvance <= size.width; x += kGlyphAdvance)
            placed.push_back({x, y, g.handles[index++ % kGlyphCount]});
    // Byte 1020 is entry 255 of the colour table. Multiplying by 257 stretches a byte to 16 bits
    // exactly, 255 becoming 65 535.
    const std::uint8_t* entry = testColor().getTable() + 1020;
    const pixman_color_t color = {std::uint16_t(entry[2] * 257), std::uint16_t(entry[1] * 257),
                                  std::uint16_t(entry[0] * 257), 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&color);
    for (auto _ : state) {
        // Given a mask format, pixman first gathers the glyphs in an a8 mask and then paints the
        // colour through it once.
        pixman_composite_glyphs(PIXMAN_OP_OVER, solid, f.pixmanTarget, PIXMAN_a8, 0, 0, 0, 0, 0, 0, size.width,
                                size.height, g.cache, int(placed.size()), placed.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    glyphCounters(state);
}


// --- vector primitives at 1920 x 1080 -------------------------------------------------------

// A disc brush of the line width, 4 x 4 sub-pixel phases.
qlx::CStrokeBrush discBrush(double lineWidth)
{
    // The last argument is half the line width: width 1.5 gives 4, 2 and 0.75, width 12 gives 14,
    // 2 and 6.
    return testsupport::discBrush(int(std::ceil(lineWidth)) + 2, 2, lineWidth / 2);
}

// The index here is also the number of the vector case, 0 to 3.
constexpr double kLineWidths[] = {1.5, 3.0, 6.0, 12.0};

// A wandering polyline of 400 points across the whole bitmap, and a graph of one sample per column.
const std::vector<qlx::SVectorPoint>& polylinePoints()
{
    // Static, because the shapes keep a pointer to the points. They stay within x 10 to 1918 and y
    // 70 to 1010; the steps are about 4.8 pixels and the jitter up to 8, so the line sometimes
    // runs backwards.
    static const std::vector<qlx::SVectorPoint> points = [] {
        std::vector<qlx::SVectorPoint> p;
        std::mt19937 random(2);
        for (int i = 0; i < 400; ++i)
            p.push_back({10 + 1900.0 * i / 399 + double(random() % 800) / 100.0,
                         540 + 450 * std::sin(i * 0.05) + double(random() % 4000) / 100.0 - 20});
        return p;
    }();
    return points;
}
const std::vector<qlx::SVectorPoint>& graphPoints()
{
    // x rises by exactly 1 per sample. The amplitudes sum to 450, so y stays between 90 and 990,
    // and the fastest wave repeats about every 16 pixels.
    static const std::vector<qlx::SVectorPoint> points = [] {
        std::vector<qlx::SVectorPoint> p;
        for (int x = 0; x < 1920; ++x)
            p.push_back({double(x), 540 - 300 * std::sin(x * 0.004) - 120 * std::sin(x * 0.031) + 30 * std::sin(x * 0.4)});
        return p;
    }();
    return points;
}

// The vector cases: 0..3 the polyline at kLineWidths, 4 the graph stroked 3 wide, 5 the graph filled
// with a colour ramp, 6 filled with an opacity ramp and a soft line.
constexpr int kStrokeCases = 5, kVectorCases = 7;

// The shape points to the brush beside it, so a filled-in case must stay where it is; a copy's
// shape would still refer to the original's brush. That is why cases are held by pointer.
struct CVectorCase {
    qlx::CStrokeBrush brush;
    qlx::CVectorShape shape;
    double lineWidth = 0;
};

CVectorCase& vectorCase(int index)
{
    static std::unique_ptr<CVectorCase> cases[kVectorCases];
    if (!cases[index]) {
        auto c = std::make_unique<CVectorCase>();
        const bool isPolyline = index < 4;
        const std::vector<qlx::SVectorPoint>& points = isPolyline ? polylinePoints() : graphPoints();
        // Cases 4 to 6 all get width 3.
        c->lineWidth = isPolyline ? kLineWidths[index] : 3.0;
        c->brush = discBrush(c->lineWidth);
        c->shape.mPoints = points.data();
        c->shape.mCount = int(points.size());
        c->shape.mColor = &testColor();
        // This index and the opacity 0.9 are written out again in vectorCairo; change them
        // together.
        c->shape.mColorIndex = 200;
        c->shape.mOpacity = 0.9;
        c->shape.mBrush = &c->brush;
        // Matches the end of cairo's gradient, which takes its edge value and peak position from
        // this shape: the peak at 0.4 lies at y = 432.
        c->shape.mAreaHeight = 1080;
        c->shape.mRampEdgeValue = 0.2;
        c->shape.mRampPeakValue = 1.0;
        c->shape.mPeakPosition = 0.4;
        c->shape.mIsOpacityRamp = index == 6;
        c->shape.mIsSoftLine = index == 6;
        cases[index] = std::move(c);
    }
    return *cases[index];
}

// The split at 4 must match the choice of points in vectorCase, so that the graph calls get one
// sample per column.
void drawVectorCase(CLinearBitmap& bitmap, int index)
{
    CVectorCase& c = vectorCase(index);
    const qlx::CIntRect clip = {0, 0, bitmap.getWidth(), bitmap.getHeight()};
    if (index < 4)
        bitmap.strokePolyline(c.shape, 0, 0, clip);
    else if (index == 4)
        bitmap.strokeGraph(c.shape, 0, 0, clip);
    else
        bitmap.fillGraph(c.shape, 0, 0, clip);
}

void vectorCounters(benchmark::State& state, std::size_t bytes)
{
    state.counters["MB/s"] = benchmark::Counter(double(bytes) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// The bytes a case changes, counted on a black bitmap.
std::size_t touchedBytes(int index)
{
    // 0 means not counted yet, so a case is drawn for counting only on the first request.
    static std::size_t counted[kVectorCases] = {};
    if (!counted[index]) {
        // A bitmap of its own, since the shared target holds earlier drawing and changed pixels
        // are recognised by not being 0.
        CLinearBitmap bitmap;
        (void)bitmap.resize(1920, 1080, true);
        drawVectorCase(bitmap, index);
        const std::uint32_t* pixels = reinterpret_cast<const std::uint32_t*>(bitmap.getPixels());
        // Walks the pixels as one run, which needs rows of exactly 1920 * 4 = 7680 bytes. A pixel
        // counts as 4 bytes however faintly it was painted, unless it stayed 0.
        counted[index] = 4 * std::size_t(std::count_if(pixels, pixels + 1920 * 1080, [](std::uint32_t p) { return p != 0; }));
    }
    return counted[index];
}

void vectorOurs(benchmark::State& state)
{
    CFixture& f = fixture(0);
    const int index = int(state.range(0));
    for (auto _ : state) {
        drawVectorCase(f.target, index);
        benchmark::ClobberMemory();
    }
    // Asked for after the loop, so a first count does not add to the measured time.
    vectorCounters(state, touchedBytes(index));
}

void vectorMemcpy(benchmark::State& state)
{
    CFixture& f = fixture(0);
    // Needed as the copy length, so it is counted before timing starts; it cannot exceed the size
    // of the bitmap.
    const std::size_t bytes = touchedBytes(int(state.range(0)));
    for (auto _ : state) {
        std::memcpy(f.target.getPixels(), f.source.getPixels(), bytes);
        benchmark::ClobberMemory();
    }
    vectorCounters(state, bytes);
}

void vectorCairo(benchmark::State& state)
{
    CFixture& f = fixture(0);
    const int index = int(state.range(0));
    const CVectorCase& c = vectorCase(index);
    // Draws straight into the shared target, whose memory stays the fixture's; RGB24 is a 32-bit
    // pixel with an unused top byte.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(f.target.getPixels(), CAIRO_FORMAT_RGB24, 1920, 1080,
                                                                   f.target.getStride());
    cairo_t* cr = cairo_create(surface);
    const std::uint8_t* entry = testColor().getEntryOrWhite(200);
    const double red = entry[2] / 255.0, green = entry[1] / 255.0, blue = entry[0] / 255.0;
    const auto& points = index < 4 ? polylinePoints() : graphPoints();
    // Both ends have x = 0, so the ramp varies only with y, and stops 0 to 1 span the 1080 rows.
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 0, 1080);
    const double edge = c.shape.mRampEdgeValue, peak = c.shape.mPeakPosition;
    // Case 6 keeps the colour and lets the alpha go from 0.9 * 0.2 = 0.18 up to 0.9 and back; the
    // other ramp keeps alpha 0.9 and darkens the colour to a fifth at the edges.
    if (index == 6) {
        cairo_pattern_add_color_stop_rgba(ramp, 0, red, green, blue, 0.9 * edge);
        cairo_pattern_add_color_stop_rgba(ramp, peak, red, green, blue, 0.9);
        cairo_pattern_add_color_stop_rgba(ramp, 1, red, green, blue, 0.9 * edge);
    } else {
        cairo_pattern_add_color_stop_rgba(ramp, 0, red * edge, green * edge, blue * edge, 0.9);
        cairo_pattern_add_color_stop_rgba(ramp, peak, red, green, blue, 0.9);
        cairo_pattern_add_color_stop_rgba(ramp, 1, red * edge, green * edge, blue * edge, 0.9);
    }
    // Round caps and joins give the outline a disc drawn along the line would leave.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, c.lineWidth);
    for (auto _ : state) {
        // cairo_stroke and cairo_fill use up the path, so it has to be built again in each
        // iteration and its cost is part of the time.
        cairo_new_path(cr);
        cairo_move_to(cr, points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i)
            cairo_line_to(cr, points[i].x, points[i].y);
        if (index < kStrokeCases) {
            cairo_set_source_rgba(cr, red, green, blue, 0.9);
            cairo_stroke(cr);
        } else {
            // Closes the graph into an area: down from the last sample to the bottom edge, back to
            // the first column and up.
            cairo_line_to(cr, points.back().x, 1080);
            cairo_line_to(cr, points[0].x, 1080);
            cairo_close_path(cr);
            cairo_set_source(cr, ramp);
            cairo_fill(cr);
        }
        // Makes sure cairo's pending drawing has reached the pixels before the iteration ends.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_pattern_destroy(ramp);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    vectorCounters(state, touchedBytes(index));
}

// Each inner list is one full set of arguments: {0, 1} becomes range(0) = 0 and range(1) = 1 and
// ends the name, as in fill/ours/0/1. Single repetitions are reported along with the aggregates.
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
    // Fetched before the first reading, so building the bitmaps and glyphs is not counted.
    CFixture& f = fixture(1);
    CGlyphs& g = glyphs();
    auto frame = [&] {
        f.target.copyFrom(f.source);
        f.target.fillRect({3, 3, 100, 50}, testColor(), 128, 0.6);
        f.target.blend(f.source, 0.3, {0, 0, 240, 144});
        // The x position is (8 * i) % 200, so glyph 25 starts again at 0 and the 40 glyphs share
        // 25 places.
        for (int i = 0; i < 40; ++i)
            f.target.drawPreparedLayer(g.prepared[i], 8 * i % 200, 40, {0, 0, 240, 144});
    };
    // Buffers that are taken once and then reused are allocated here, before the first reading.
    frame();
    // Bytes in use at this moment, so the result is net growth: what a frame allocates and frees
    // again does not show.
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
    // The first number is the size, the second opaque or translucent.
    registerPair("fill/ours", fillOurs, "fill/pixman", fillPixman, {{0, 1}, {1, 1}, {0, 0}, {1, 0}});
    registerPair("blend/ours", blendOurs, "blend/pixman", blendPixman, sizes);
    registerPair("glyphs/ours", glyphsOurs, "glyphs/pixman", glyphsPixman, sizes);
    for (int index = 0; index < kVectorCases; ++index) {
        const char* group[] = {"stroke/ours", "stroke/cairo", "stroke/memcpy"};
        if (index >= kStrokeCases)
            group[0] = "fillGraph/ours", group[1] = "fillGraph/cairo", group[2] = "fillGraph/memcpy";
        // Same order as the names in group, since both are indexed by k.
        void (*functions[])(benchmark::State&) = {vectorOurs, vectorCairo, vectorMemcpy};
        for (int k = 0; k < 3; ++k)
            benchmark::RegisterBenchmark(group[k], functions[k])->Arg(index)->Repetitions(5)->ReportAggregatesOnly(false);
    }
    benchmark::Initialize(&argc, argv);
    // Takes the place of the default console reporter and keeps the medians by full benchmark name
    // for the table below.
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-28s %-8s %12s %12s %12s\n", "case", "peer", "ours", "peer", "peer / ours");
    for (const auto& [name, ours] : reporter.medians) {
        if (name.find("/ours") == std::string::npos)
            continue;
        // The last column is peer over ours: 2 ms for ours and 3 ms for the peer print 1.5, so
        // above 1 the rasteriser was faster.
        for (const char* peer : {"memcpy", "pixman", "cairo"}) {
            std::string tried = name;
            // Only the middle part is swapped and the arguments stay: fill/ours/0/1 becomes
            // fill/pixman/0/1.
            tried.replace(tried.find("/ours"), 5, std::string("/") + peer);
            // Most cases lack some of the peers, and a filter on the command line can leave out
            // more; looking up a missing name with [] would add an entry.
            if (reporter.medians.count(tried))
                std::printf("%-28s %-8s %12.4g %12.4g %12.3g\n", name.c_str(), peer, ours, reporter.medians[tried],
                            reporter.medians[tried] / ours);
        }
    }
    std::printf("median times in ns; sizes: 0 = 1920 x 1080, 1 = 240 x 144; fill second argument 1 opaque, 0 translucent 0.5\n");
    std::printf("vector cases at 1920 x 1080, opacity 0.9: stroke 0..3 a polyline of 400 points %.1f, %.1f, %.1f,"
                " %.1f px wide, 4 a graph of 1920 samples 3 px wide; fillGraph 5 colour ramp, 6 opacity ramp with"
                " soft line; memcpy copies as many bytes as the case changes\n",
                kLineWidths[0], kLineWidths[1], kLineWidths[2], kLineWidths[3]);
    std::printf("heap bytes taken by 100 steady frames: %ld\n", steadyHeapBytes());
    return 0;
}
