// The inner loops of the brushed strokes and the filled graph in two forms, generic and AVX2 (with
// FMA), picked once by the processor-feature test of the pixel kernels; both give the same bytes.
// The stamp loop is one body (stampSegmentWith) over a row stamp of each form, the graph fill one
// walk of the columns (GraphFill.h) over a column or an eight-column drawing. Internal to the
// rasteriser.
#pragma once

#include <cstdint>
#include <cstring>

namespace qlx::pixels {

// Where a stroke's stamps go: the coverage rows (start and end column, then the bytes) and the
// brush tiles, as CStrokeCoverage holds them.
struct SStampTarget {
    std::uint8_t* rows;
    std::int32_t rowStride;
    const std::uint8_t* mask; // the brush tiles
    const std::uint8_t* maskEnd; // one past the last tile byte
    std::int32_t maskStride; // c x 2^d
    std::int32_t size; // c
    std::int32_t subPixelBits; // d
    std::int32_t lastColumn; // of a stamp's left edge
    std::int32_t lastRow; // of a stamp's top edge
};

struct SGraphFill; // GraphFill.h

struct SVectorKernels {
    // Stamps the brush steps times from (x, y) on, moving by (stepX, stepY); positions in units of
    // 2^-20 pixel of the coverage. The rows' bytes may be read and written back unchanged up to 32
    // past a stamp's left edge, so the buffer holds that much beyond its last row.
    void (*stampSegment)(const SStampTarget& target, std::int64_t x, std::int64_t y, std::int64_t stepX,
                         std::int64_t stepY, std::int32_t steps);
    // count pixels move toward the packed colour by P(factor x coverage byte), all four bytes; a byte
    // of 2 or less leaves its pixel alone. factor 0 .. 128. The coverage may be read up to 7 bytes
    // past count.
    void (*compositeRow)(std::uint8_t* pixels, const std::uint8_t* coverage, int count, std::uint32_t colour,
                         int factor);
    // The filled graph's columns from the clip's left edge to its right edge.
    void (*fillGraphColumns)(const SGraphFill& fill);
};

const SVectorKernels& genericVectorKernels();
// The AVX2 form; only when hasAvx2Kernels().
const SVectorKernels& avx2VectorKernels();
// The form this processor runs, chosen on the first call, unless a CScopedVectorKernels is in place.
const SVectorKernels& activeVectorKernels();

// Puts a form in place of the processor's own while it lives, for tests that compare the forms
// through the bitmap's primitives. Not while another thread draws.
class CScopedVectorKernels {
public:
    explicit CScopedVectorKernels(const SVectorKernels& kernels);
    ~CScopedVectorKernels();
    CScopedVectorKernels(const CScopedVectorKernels&) = delete;
    CScopedVectorKernels& operator=(const CScopedVectorKernels&) = delete;

private:
    const SVectorKernels* mPrevious;
};

namespace stroke {

constexpr int kRowHeaderBytes = 8; // start and end column
constexpr int kVisibleCoverage = 2; // bytes up to this one leave the pixel alone

struct SRowExtent {
    std::int32_t start; // -1: the row is empty
    std::int32_t end;
};

inline SRowExtent readExtent(const std::uint8_t* row)
{
    SRowExtent extent;
    std::memcpy(&extent, row, sizeof extent);
    return extent;
}

inline void writeExtent(std::uint8_t* row, SRowExtent extent) { std::memcpy(row, &extent, sizeof extent); }

// One tile row of c bytes into a coverage row from column ix on: an empty row takes the bytes; a
// row's extent grows to take them in, columns between the old extent and the new bytes becoming 0
// and columns in both keeping the larger byte (through maxBytes(destination, source, count)).
template <class MaxBytes>
inline void stampRowBytes(std::uint8_t* row, const std::uint8_t* tile, std::int32_t ix, std::int32_t c,
                          MaxBytes maxBytes)
{
    std::uint8_t* bytes = row + kRowHeaderBytes;
    const SRowExtent extent = readExtent(row);
    const std::int32_t stampEnd = ix + c;
    if (extent.start < 0) {
        std::memcpy(bytes + ix, tile, std::size_t(c));
        writeExtent(row, {ix, stampEnd});
        return;
    }
    if (ix < extent.start) {
        const std::int32_t copyEnd = stampEnd < extent.start ? stampEnd : extent.start;
        std::memcpy(bytes + ix, tile, std::size_t(copyEnd - ix));
        if (stampEnd < extent.start)
            std::memset(bytes + stampEnd, 0, std::size_t(extent.start - stampEnd));
    }
    if (stampEnd > extent.end) {
        const std::int32_t copyStart = ix > extent.end ? ix : extent.end;
        if (ix > extent.end)
            std::memset(bytes + extent.end, 0, std::size_t(ix - extent.end));
        std::memcpy(bytes + copyStart, tile + (copyStart - ix), std::size_t(stampEnd - copyStart));
    }
    const std::int32_t overlapStart = ix > extent.start ? ix : extent.start;
    const std::int32_t overlapEnd = stampEnd < extent.end ? stampEnd : extent.end;
    if (overlapStart < overlapEnd)
        maxBytes(bytes + overlapStart, tile + (overlapStart - ix), overlapEnd - overlapStart);
    writeExtent(row, {ix < extent.start ? ix : extent.start, stampEnd > extent.end ? stampEnd : extent.end});
}

// The stamp loop: per step the tile of the position's sub-pixel phase goes into c rows from the
// stamp's top-left, through rowStamp(row, tile row, left column).
template <class RowStamp>
inline void stampSegmentWith(const SStampTarget& t, std::int64_t x, std::int64_t y, std::int64_t stepX,
                             std::int64_t stepY, std::int32_t steps, RowStamp rowStamp)
{
    const std::int32_t fractionShift = 20 - t.subPixelBits;
    const std::int64_t phaseMask = (1 << t.subPixelBits) - 1;
    for (std::int32_t j = 0; j < steps; ++j) {
        const std::int64_t fx = (x + j * stepX) >> fractionShift;
        const std::int64_t fy = (y + j * stepY) >> fractionShift;
        // The rounded steps may carry the last stamps of a long segment a hair past the clipped ends.
        std::int64_t left = fx >> t.subPixelBits, top = fy >> t.subPixelBits;
        const std::int32_t ix = std::int32_t(left < 0 ? 0 : left > t.lastColumn ? t.lastColumn : left);
        const std::int32_t iy = std::int32_t(top < 0 ? 0 : top > t.lastRow ? t.lastRow : top);
        const std::uint8_t* tile = t.mask + t.size * ((fx & phaseMask) + (fy & phaseMask) * t.maskStride);
        std::uint8_t* row = t.rows + std::int64_t(iy) * t.rowStride;
        for (std::int32_t k = 0; k < t.size; ++k, tile += t.maskStride, row += t.rowStride)
            rowStamp(row, tile, ix);
    }
}

} // namespace stroke
} // namespace qlx::pixels
