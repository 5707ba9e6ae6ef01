// The AVX2 form of the vector kernels. A tile row of up to 32 bytes goes into its coverage row in
// one 32-byte step: the lanes are sorted by where their column lies against the row's extent, so
// the grown extent, the zeroed gap and the byte maximum come out of one select and one max. Wider
// tiles take the generic row with the wide byte maximum. The filled graph draws eight columns side
// by side, row by row, each lane with its own rows and weights; the last columns of a graph take
// the generic column.
#include "UI/Drawing/VectorKernels.h"

#include "UI/Drawing/GraphFill.h"
#include "UI/Drawing/PixelKernels.h"
#include "UI/Drawing/PixelKernelsScalar.h"
#include "UI/Drawing/PixelLanesAvx2.h"

namespace qlx::pixels {

#if defined(__x86_64__) || defined(__i386__)
namespace {

constexpr int kLanes = 32;
// The shared loop bodies are generic templates: flattening takes them, and the AVX2 steps they
// call, into the AVX2 function.
#define QLX_AVX2_FLAT __attribute__((target("avx2,fma"), flatten))

QLX_AVX2 inline std::int32_t laneBound(std::int32_t value) { return value < -1 ? -1 : value > kLanes ? kLanes : value; }

// Lanes 0 .. c - 1 carry the tile row; lane i stands for column ix + i. Lanes below c take the
// larger of the tile byte and the old byte where the column lies in the old extent, else the tile
// byte; lanes from c on keep their byte from the extent's start on and become 0 before it (the gap
// between a stamp and an extent right of it). The bytes read past the row are written back as they
// were. An empty row counts as an extent starting at the stamp's end.
QLX_AVX2 inline void stampRowWide(std::uint8_t* row, const std::uint8_t* tile, std::int32_t ix, std::int32_t c,
                                  const std::uint8_t* maskEnd)
{
    using namespace stroke;
    std::uint8_t* bytes = row + kRowHeaderBytes;
    const SRowExtent extent = readExtent(row);
    const bool isEmpty = extent.start < 0;
    const std::int32_t start = isEmpty ? ix + c : extent.start;
    const std::int32_t end = isEmpty ? ix + c : extent.end;
    __m256i tileBytes;
    if (tile + kLanes <= maskEnd) {
        tileBytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tile));
    } else {
        alignas(32) std::uint8_t padded[kLanes] = {};
        std::memcpy(padded, tile, std::size_t(c));
        tileBytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(padded));
    }
    const __m256i lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                          22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i inTile = _mm256_cmpgt_epi8(_mm256_set1_epi8(char(c)), lane);
    const __m256i fromStart = _mm256_cmpgt_epi8(lane, _mm256_set1_epi8(char(laneBound(start - ix) - 1)));
    const __m256i beforeEnd = _mm256_cmpgt_epi8(_mm256_set1_epi8(char(laneBound(end - ix))), lane);
    const __m256i keep =
        _mm256_and_si256(fromStart, _mm256_or_si256(beforeEnd, _mm256_xor_si256(inTile, _mm256_set1_epi8(-1))));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + ix));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + ix),
                        _mm256_max_epu8(_mm256_and_si256(old, keep), _mm256_and_si256(tileBytes, inTile)));
    if (isEmpty) {
        writeExtent(row, {ix, ix + c});
        return;
    }
    if (ix > end)
        std::memset(bytes + end, 0, std::size_t(ix - end));
    if (start > ix + kLanes)
        std::memset(bytes + ix + kLanes, 0, std::size_t(start - ix - kLanes));
    writeExtent(row, {ix < start ? ix : start, ix + c > end ? ix + c : end});
}

QLX_AVX2_FLAT void stampSegmentAvx2(const SStampTarget& target, std::int64_t x, std::int64_t y, std::int64_t stepX,
                                    std::int64_t stepY, std::int32_t steps)
{
    const std::int32_t c = target.size;
    if (c > kLanes) {
        const auto maxBytes = avx2Kernels().maxBytes;
        stroke::stampSegmentWith(target, x, y, stepX, stepY, steps,
                                 [&](std::uint8_t* row, const std::uint8_t* tile, std::int32_t ix) {
                                     stroke::stampRowBytes(row, tile, ix, c, maxBytes);
                                 });
        return;
    }
    stroke::stampSegmentWith(target, x, y, stepX, stepY, steps,
                             [&](std::uint8_t* row, const std::uint8_t* tile, std::int32_t ix)
                                 QLX_AVX2 { stampRowWide(row, tile, ix, c, target.maskEnd); });
}

// P(factor x byte) on eight pixels a step, the last (count % 8) through masked loads and stores:
// the weights (below 32768) spread over the pixels' lanes, 0 for bytes of 2 or less, so that those
// pixels come back unchanged.
QLX_AVX2_FLAT void compositeRowAvx2(std::uint8_t* pixels, const std::uint8_t* coverage, int count, std::uint32_t colour,
                                    int factor)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i target = _mm256_set1_epi32(int(colour));
    const __m256i targetLo = _mm256_unpacklo_epi8(target, zero);
    const __m256i targetHi = _mm256_unpackhi_epi8(target, zero);
    const __m256i threshold = _mm256_set1_epi32(stroke::kVisibleCoverage);
    const __m256i factorLanes = _mm256_set1_epi32(factor);
    const auto blend = [&](__m256i eight, const std::uint8_t* bytes) QLX_AVX2 {
        const __m256i values = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
        const __m256i visible = _mm256_and_si256(values, _mm256_cmpgt_epi32(values, threshold));
        __m256i weightLo, weightHi;
        pixelWeightLanes(_mm256_mullo_epi32(visible, factorLanes), weightLo, weightHi);
        return blendLanes(eight, targetLo, targetHi, weightLo, weightHi, 1);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8)
        storePixels(pixels + 4 * i, blend(loadPixels(pixels + 4 * i), coverage + i));
    if (i < count) {
        const __m256i lanes =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* at = reinterpret_cast<int*>(pixels + 4 * i);
        _mm256_maskstore_epi32(at, lanes, blend(_mm256_maskload_epi32(at, lanes), coverage + i));
    }
}

constexpr int kGroupColumns = 8;

// The lanes whose rows [from, to) hold y.
QLX_AVX2 inline __m256i rowsHold(__m256i from, __m256i to, __m256i y)
{
    return _mm256_andnot_si256(_mm256_cmpgt_epi32(from, y), _mm256_cmpgt_epi32(to, y));
}

QLX_AVX2 inline __m256i lanes(const std::int32_t* values)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
}

// Eight neighbouring columns from x on, row by row over the rows any of them draws; per pixel the
// soft line comes before the fill, as in the generic column.
QLX_AVX2 void drawFillGroup(const SGraphFill& f, std::int32_t x, const graph::SFillColumn* columns)
{
    alignas(32) std::int32_t softFrom[kGroupColumns], softTo[kGroupColumns], softTop[kGroupColumns],
        step[kGroupColumns], rises[kGroupColumns], fillFrom[kGroupColumns], fillTo[kGroupColumns];
    std::int32_t first = f.clip.y + f.clip.height, last = f.clip.y;
    for (int i = 0; i < kGroupColumns; ++i) {
        const graph::SFillColumn& c = columns[i];
        softFrom[i] = c.softFrom, softTo[i] = c.softTo, softTop[i] = c.softTop, step[i] = c.step;
        rises[i] = c.rises ? -1 : 0, fillFrom[i] = c.fillFrom, fillTo[i] = c.fillTo;
        if (c.softFrom < c.softTo)
            first = std::min(first, c.softFrom), last = std::max(last, c.softTo);
        if (c.fillFrom < c.fillTo)
            first = std::min(first, c.fillFrom), last = std::max(last, c.fillTo);
    }
    const __m256i softFromLanes = lanes(softFrom), softToLanes = lanes(softTo), softTopLanes = lanes(softTop);
    const __m256i stepLanes = lanes(step), risesLanes = lanes(rises);
    const __m256i fillFromLanes = lanes(fillFrom), fillToLanes = lanes(fillTo);
    const __m256i lineWeight = _mm256_set1_epi32(f.lineWeight);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(int(f.colour));
    const __m256i colourLo = _mm256_unpacklo_epi8(colour, zero), colourHi = _mm256_unpackhi_epi8(colour, zero);
    const bool isCopy = !f.isOpacityRamp && f.lineWeight >= CPreparedLayer::kOpaqueWeight;
    std::uint8_t* at = f.pixels + std::int64_t(first) * f.stride + 4 * std::int64_t(x);
    for (std::int32_t y = first; y < last; ++y, at += f.stride) {
        const __m256i row = _mm256_set1_epi32(y);
        const std::uint32_t entry = f.ramp[y - f.clip.y];
        const __m256i entryLanes = _mm256_set1_epi32(int(entry));
        // The row's target: the colour under an opacity ramp, else the row's ramp colour.
        __m256i targetLo = colourLo, targetHi = colourHi;
        if (!f.isOpacityRamp)
            targetLo = targetHi = _mm256_unpacklo_epi8(entryLanes, zero);
        __m256i pixels = loadPixels(at);
        __m256i weightLo, weightHi;
        if (f.isSoftLine) {
            const __m256i along = _mm256_mullo_epi32(_mm256_sub_epi32(row, softTopLanes), stepLanes);
            __m256i running = _mm256_blendv_epi8(_mm256_sub_epi32(lineWeight, along), along, risesLanes);
            if (f.isOpacityRamp)
                running = _mm256_srli_epi32(_mm256_mullo_epi32(running, entryLanes), 15);
            pixelWeightLanes(_mm256_and_si256(running, rowsHold(softFromLanes, softToLanes, row)), weightLo, weightHi);
            pixels = blendLanes(pixels, targetLo, targetHi, weightLo, weightHi, 1);
        }
        const __m256i inFill = rowsHold(fillFromLanes, fillToLanes, row);
        if (isCopy) {
            pixels = _mm256_blendv_epi8(pixels, entryLanes, inFill);
        } else {
            pixelWeightLanes(_mm256_and_si256(f.isOpacityRamp ? entryLanes : lineWeight, inFill), weightLo, weightHi);
            pixels = blendLanes(pixels, targetLo, targetHi, weightLo, weightHi, 1);
        }
        storePixels(at, pixels);
    }
}

QLX_AVX2_FLAT void fillGraphColumnsAvx2(const SGraphFill& fill)
{
    graph::SFillColumn group[kGroupColumns];
    int held = 0;
    std::int32_t groupX = 0;
    graph::fillGraphColumnsWith(fill, [&](std::int32_t x, const graph::SFillColumn& column) QLX_AVX2 {
        if (held == 0)
            groupX = x;
        group[held++] = column;
        if (held == kGroupColumns) {
            drawFillGroup(fill, groupX, group);
            held = 0;
        }
    });
    for (int i = 0; i < held; ++i)
        graph::drawFillColumn(fill, groupX + i, group[i]);
}

constexpr SVectorKernels kAvx2VectorKernels = {stampSegmentAvx2, compositeRowAvx2, fillGraphColumnsAvx2};

} // namespace

const SVectorKernels& avx2VectorKernels() { return kAvx2VectorKernels; }

#undef QLX_AVX2_FLAT // the next file of a unity batch must not take the target

#else

const SVectorKernels& avx2VectorKernels() { return genericVectorKernels(); }

#endif

} // namespace qlx::pixels
