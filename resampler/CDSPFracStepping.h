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
    // The places of a run of outputs first, then their filters: placing an output takes a
    // division, and in one loop with the filter its latency stands before every output's loads
    // (measured slower than this split, unlike the whole-ratio loop).
    constexpr int runCapacity = 64;
    int rowStarts[runCapacity];
    int windowStarts[runCapacity];
    double offsets[runCapacity];
    while (buffered > halfLength) {
        int count = 0;
        do {
            const double scaled = fractionCount * position;
            const int row = int(scaled);
            rowStarts[count] = row * rowSize;
            windowStarts[count] = readPosition;
            offsets[count] = scaled - row;
            ++count;

            ++outputsSinceAnchor;
            const double next = (outputsSinceAnchor + anchor) * sourceRateHz / targetRateHz;
            const int whole = int(next);
            readPosition = (readPosition + whole - wholeSinceAnchor) & mask;
            buffered -= whole - wholeSinceAnchor;
            wholeSinceAnchor = whole;
            position = next - whole;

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
