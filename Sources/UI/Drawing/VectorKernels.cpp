// The generic form of the vector kernels, and the choice of the form this processor runs.
#include "UI/Drawing/VectorKernels.h"

#include "UI/Drawing/GraphFill.h"
#include "UI/Drawing/PixelKernels.h"
#include "UI/Drawing/PixelKernelsScalar.h"

#include <atomic>

namespace qlx::pixels {
namespace {

void stampSegmentGeneric(const SStampTarget& target, std::int64_t x, std::int64_t y, std::int64_t stepX,
                         std::int64_t stepY, std::int32_t steps)
{
    stroke::stampSegmentWith(target, x, y, stepX, stepY, steps,
                             [&](std::uint8_t* row, const std::uint8_t* tile, std::int32_t ix) {
                                 // The shared loop has already clamped ix, and maxBytes only
                                 // touches columns that lie in both the old extent and the stamp.
                                 stroke::stampRowBytes(row, tile, ix, target.size, scalar::maxBytes);
                             });
}

void compositeRowGeneric(std::uint8_t* pixels, const std::uint8_t* coverage, int count, std::uint32_t colour,
                         int factor)
{
    std::uint8_t source[4];
    // Copying in memory order lines source[c] up with byte c of each pixel.
    std::memcpy(source, &colour, 4);
    for (int i = 0; i < count; ++i, pixels += 4) {
        const int value = coverage[i];
        if (value <= stroke::kVisibleCoverage)
            continue;
        // The weight peaks at 128 x 255 = 32640, so it stays below 32768.
        for (int c = 0; c < 4; ++c)
            pixels[c] = blendByte(pixels[c], source[c], factor * value);
    }
}

void fillGraphColumnsGeneric(const SGraphFill& fill)
{
    // Each column is drawn as the walk yields it, with no grouping and so no remainder to flush.
    graph::fillGraphColumnsWith(
        fill, [&](std::int32_t x, const graph::SFillColumn& column) { graph::drawFillColumn(fill, x, column); });
}

constexpr SVectorKernels kGenericVectorKernels = {stampSegmentGeneric, compositeRowGeneric, fillGraphColumnsGeneric};

// Null means no override; the pointer is not owned.
std::atomic<const SVectorKernels*> sForcedKernels{nullptr};

} // namespace

const SVectorKernels& genericVectorKernels() { return kGenericVectorKernels; }

const SVectorKernels& activeVectorKernels()
{
    // The processor test runs once, in this static's initialisation, while the override is read
    // again on every call.
    static const SVectorKernels& active = hasAvx2Kernels() ? avx2VectorKernels() : genericVectorKernels();
    const SVectorKernels* forced = sForcedKernels.load(std::memory_order_acquire);
    return forced ? *forced : active;
}

// Only the address is kept, so kernels must outlive this object. The exchange returns the form it
// replaces, which lets scopes nest.
CScopedVectorKernels::CScopedVectorKernels(const SVectorKernels& kernels)
    : mPrevious(sForcedKernels.exchange(&kernels, std::memory_order_acq_rel))
{
}

// Nested scopes must end in reverse order, or an ended scope's form would be put back.
CScopedVectorKernels::~CScopedVectorKernels() { sForcedKernels.store(mPrevious, std::memory_order_release); }

} // namespace qlx::pixels
