#pragma once

// The loops of the interpolator's stream kernels: each output's window and bank row from the
// cursor, the filter applied, the cursor moved on (whole-ratio in one pass, which lets the
// bookkeeping run beside the filters; fractional in runs of placed outputs). A flavour's file
// includes this
// header where its filters are defined (inside its target region), so that the filter inlines
// into the loop; everything is in an anonymous namespace, so the copies never meet at link time.

#include "resampler/CDSPFracKernels.h"

namespace ztv {
namespace {

// Whole-ratio mode: output k takes the bank row of its phase; the phase moves on by M mod L
// and the window by M div L, one more when the phase passes L. Filter(row, samples) -> output.
template <auto Filter>
inline void stepWholeStream(const double* table, const double* ring, CDSPFracCursor& cursor, double*& output)
{
    // Local copies: the stores to output could alias the cursor, which would keep it in memory.
    const int halfLength = cursor.halfLength, rowSize = cursor.rowSize, mask = cursor.positionMask;
    const int wholeStep = cursor.wholeStep, phaseStep = cursor.phaseStep, targetFactor = cursor.targetFactor;
    int readPosition = cursor.readPosition, buffered = cursor.buffered, phase = cursor.phase;
    double* out = output;
    while (buffered > halfLength) {
        *out++ = Filter(table + phase * rowSize, ring + readPosition);
        // Without a branch: the wrap follows the ratio's pattern, which predicts poorly.
        phase += phaseStep;
        const int carry = phase >= targetFactor ? 1 : 0;
        phase -= targetFactor & -carry;
        const int advance = wholeStep + carry;
        readPosition = (readPosition + advance) & mask;
        buffered -= advance;
    }
    cursor.readPosition = readPosition;
    cursor.buffered = buffered;
    cursor.phase = phase;
    output = out;
}

// Fractional mode: output k takes row trunc(F·position) at the offset u = F·position - row;
// each position is computed afresh from the anchor, so no rounding error accumulates.
// Filter(row, samples, u) -> output.
//
// The places of a run of outputs first, then their filters: placing an output takes a
// division, and in one loop with the filter its latency stands before every output's loads.
// The places do not depend on each other, so placeBatch of them are computed at once in vector
// lanes; each lane rounds exactly as the scalar expression would, so the output is the same.
constexpr int placeBatch = 8;
typedef double CPlaceDoubles __attribute__((vector_size(placeBatch * sizeof(double))));
typedef int CPlaceInts __attribute__((vector_size(placeBatch * sizeof(int))));

template <auto Filter>
inline void stepFracStream(const double* table, const double* ring, CDSPFracCursor& cursor, double*& output)
{
    const int halfLength = cursor.halfLength, rowSize = cursor.rowSize, mask = cursor.positionMask;
    const double fractionCount = cursor.fractionCount;
    const double sourceRateHz = cursor.sourceRateHz, targetRateHz = cursor.targetRateHz;
    int readPosition = cursor.readPosition, buffered = cursor.buffered;
    double position = cursor.position;
    int outputsSinceAnchor = cursor.outputsSinceAnchor, wholeSinceAnchor = cursor.wholeSinceAnchor;
    double anchor = cursor.anchor;
    double* out = output;
    constexpr int runCapacity = 64;
    int rowStarts[runCapacity];
    int windowStarts[runCapacity];
    double offsets[runCapacity];
    constexpr CPlaceDoubles laneCounts = {1, 2, 3, 4, 5, 6, 7, 8};
    // The row and offset of the output at the read centre.
    const double scaled = fractionCount * position;
    int row = int(scaled);
    double offset = scaled - row;
    while (buffered > halfLength) {
        int count = 0;
        do {
            // Lane j: the place of the output j + 1 after this one, counted from the anchor
            // (the counts are whole numbers, exact in doubles).
            const CPlaceDoubles next = (laneCounts + double(outputsSinceAnchor) + anchor) * sourceRateHz / targetRateHz;
            const CPlaceInts wholes = __builtin_convertvector(next, CPlaceInts);
            const CPlaceDoubles positions = next - __builtin_convertvector(wholes, CPlaceDoubles);
            const CPlaceDoubles nextScaled = fractionCount * positions;
            const CPlaceInts rows = __builtin_convertvector(nextScaled, CPlaceInts);
            const CPlaceDoubles nextOffsets = nextScaled - __builtin_convertvector(rows, CPlaceDoubles);
            // No batch runs past the next anchor or the run's end.
            int batch = fracReanchorOutputCount - outputsSinceAnchor;
            batch = batch < placeBatch ? batch : placeBatch;
            batch = batch < runCapacity - count ? batch : runCapacity - count;
            for (int j = 0; j < batch; ++j) {
                rowStarts[count] = row * rowSize;
                windowStarts[count] = readPosition;
                offsets[count] = offset;
                ++count;

                ++outputsSinceAnchor;
                const int whole = wholes[j];
                readPosition = (readPosition + whole - wholeSinceAnchor) & mask;
                buffered -= whole - wholeSinceAnchor;
                wholeSinceAnchor = whole;
                position = positions[j];
                row = rows[j];
                offset = nextOffsets[j];
                if (buffered <= halfLength)
                    break;
            }
            // A new anchor at the next output keeps the counter, and with it the rounding of the
            // positions, small.
            if (outputsSinceAnchor == fracReanchorOutputCount) {
                anchor = position * targetRateHz / sourceRateHz;
                outputsSinceAnchor = 0;
                wholeSinceAnchor = 0;
            }
        } while (buffered > halfLength && count < runCapacity);
        for (int i = 0; i < count; ++i)
            out[i] = Filter(table + rowStarts[i], ring + windowStarts[i], offsets[i]);
        out += count;
    }
    cursor.readPosition = readPosition;
    cursor.buffered = buffered;
    cursor.position = position;
    cursor.outputsSinceAnchor = outputsSinceAnchor;
    cursor.wholeSinceAnchor = wholeSinceAnchor;
    cursor.anchor = anchor;
    output = out;
}

} // namespace
} // namespace ztv
