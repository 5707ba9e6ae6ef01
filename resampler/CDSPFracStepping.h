#pragma once

// The loops of the interpolator's stream kernels: each output's window and bank row from the
// cursor, the filter applied, the cursor moved on (whole-ratio in one pass, which lets the
// bookkeeping run beside the filters, or row by row when a call is long; fractional in runs of
// placed outputs). A flavour's file includes this header where its filters are defined (inside
// its target region), so that the filter inlines into the loop; everything is in an anonymous
// namespace, so the copies never meet at link time.

#include "resampler/CDSPFracKernels.h"

#include <type_traits>

namespace ztv {
namespace {

// The outputs per row a whole-ratio call must make at least to make them row by row.
constexpr int rowPassMinRowUses = 2;

// Whole-ratio mode: output k takes the bank row of its phase; the phase moves on by M mod L
// and the window by M div L, one more when the phase passes L. Filter(row, samples) -> output.
//
// CRow, where a flavour has it, holds one row in registers (CRow(row), CRow::apply(samples) with
// the bits Filter gives): when a call has outputs enough for every row to serve several, they
// are made row by row instead, output r, r + L, r + 2L, ... with the row of phase r, whose
// windows lie M samples apart. A row is then read once per L outputs, not once per output, and
// the bank stays out of the way of the samples in the first-level cache.
template <auto Filter, typename CRow = void>
inline void stepWholeStream(const double* table, const double* ring, CDSPFracCursor& cursor, double*& output)
{
    // Local copies: the stores to output could alias the cursor, which would keep it in memory.
    const int halfLength = cursor.halfLength, rowSize = cursor.rowSize, mask = cursor.positionMask;
    const int wholeStep = cursor.wholeStep, phaseStep = cursor.phaseStep, targetFactor = cursor.targetFactor;
    int readPosition = cursor.readPosition, buffered = cursor.buffered, phase = cursor.phase;
    double* out = output;
    if constexpr (!std::is_void_v<CRow>) {
        // Output k moves the window on by A(k) = (phase + k·M) div L from the first; it is
        // buffered while A(k) < buffered - h, so the call makes n = ceil(((buffered - h)·L - phase) / M).
        const long long sourceFactor = (long long)wholeStep * targetFactor + phaseStep;
        const long long reach = (long long)(buffered - halfLength) * targetFactor - phase;
        const long long outputCount = reach > 0 ? (reach + sourceFactor - 1) / sourceFactor : 0;
        if (outputCount >= rowPassMinRowUses * (long long)targetFactor) {
            const int count = int(outputCount);
            for (int first = 0; first < targetFactor; ++first) {
                const CRow row(table + phase * rowSize);
                int window = readPosition;
                for (int k = first; k < count; k += targetFactor, window += int(sourceFactor))
                    out[k] = row.apply(ring + (window & mask));
                // The row and window of output first + 1, as below.
                phase += phaseStep;
                const int carry = phase >= targetFactor ? 1 : 0;
                phase -= targetFactor & -carry;
                readPosition = (readPosition + wholeStep + carry) & mask;
            }
            // The cursor at output n: A(n) samples on, at the phase (phase + n·M) mod L.
            const long long moved = ((long long)cursor.phase + outputCount * sourceFactor) / targetFactor;
            cursor.phase = int(((long long)cursor.phase + outputCount * sourceFactor) % targetFactor);
            cursor.readPosition = int((cursor.readPosition + moved) & mask);
            cursor.buffered = buffered - int(moved);
            output = out + count;
            return;
        }
    }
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
// Filter(row, samples, u) -> output. FilterGroup, where a flavour has it, computes
// fracFilterGroupLength outputs of a run at once, each with the bits Filter gives it.
//
// The places of a run of outputs first, then their filters: placing an output takes a
// division, and in one loop with the filter its latency stands before every output's loads.
// The places do not depend on each other, so placeBatch of them are computed at once in vector
// lanes; each lane rounds exactly as the scalar expression would, so the output is the same.
// The lanes' rows, windows and offsets are stored as they stand, and the batch's outputs that
// still have their window buffered are counted in the lanes too: no output is placed one by one.
constexpr int placeBatch = 8;
typedef double CPlaceDoubles __attribute__((vector_size(placeBatch * sizeof(double))));
typedef int CPlaceInts __attribute__((vector_size(placeBatch * sizeof(int))));

// The number of lanes of a comparison's result (-1 or 0 each) that are set.
inline int countSetLanes(CPlaceInts lanes)
{
    lanes += __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7, 0, 1, 2, 3);
    lanes += __builtin_shufflevector(lanes, lanes, 2, 3, 0, 1, 2, 3, 0, 1);
    lanes += __builtin_shufflevector(lanes, lanes, 1, 0, 1, 0, 1, 0, 1, 0);
    return -lanes[0];
}

// The outputs a flavour's FilterGroup computes at once (measured: 12 outran 4, 8 and 16).
constexpr int fracFilterGroupLength = 12;

template <auto Filter, auto FilterGroup = nullptr>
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
    // Measured with groups of 12: runs of 48, 60, 72 or 128 outputs ran 4-8 % slower.
    constexpr int runCapacity = 64;
    // Slot count holds the place of the next output; a batch stores its lanes in the slots after
    // it, all of them, so there is room for a whole batch past the run's capacity. The row starts
    // begin zeroed: a FilterGroup may read those of a few outputs past its own (to ask for their
    // rows early) beyond the slots the batches have stored.
    int rowStarts[runCapacity + placeBatch] = {};
    int windowStarts[runCapacity + placeBatch];
    double offsets[runCapacity + placeBatch];
    constexpr CPlaceDoubles laneCounts = {1, 2, 3, 4, 5, 6, 7, 8};
    // The row and offset of the output at the read centre.
    const double scaled = fractionCount * position;
    rowStarts[0] = int(scaled) * rowSize;
    windowStarts[0] = readPosition;
    offsets[0] = scaled - int(scaled);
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
            // The samples lane j's output moves the window on by; they never decrease, so the
            // outputs whose windows are buffered come first.
            const CPlaceInts moves = wholes - wholeSinceAnchor;
            const CPlaceInts rowLanes = rows * rowSize;
            const CPlaceInts windowLanes = (readPosition + moves) & mask;
            __builtin_memcpy(rowStarts + count + 1, &rowLanes, sizeof(rowLanes));
            __builtin_memcpy(windowStarts + count + 1, &windowLanes, sizeof(windowLanes));
            __builtin_memcpy(offsets + count + 1, &nextOffsets, sizeof(nextOffsets));
            // No batch runs past the next anchor, the run's end or the first output whose window
            // is not yet buffered (that one is the next output, placed but not filtered).
            int batch = fracReanchorOutputCount - outputsSinceAnchor;
            batch = batch < placeBatch ? batch : placeBatch;
            batch = batch < runCapacity - count ? batch : runCapacity - count;
            // Takes the outputs of lanes 0 .. last - 1 (and the one before them); lane last
            // becomes the next output.
            const auto takeLanes = [&](int last) {
                count += last + 1;
                outputsSinceAnchor += last + 1;
                readPosition = windowStarts[count];
                buffered -= moves[last];
                wholeSinceAnchor = wholes[last];
                position = positions[last];
            };
            // Only the stream's last batch ends before its lanes do: a branch, so that the next
            // batch's places wait for this one's count, not for its division.
            const int bufferedLanes = countSetLanes(buffered - moves > halfLength);
            if (bufferedLanes < batch - 1) [[unlikely]] {
                takeLanes(bufferedLanes); // short of the next anchor
                break;
            }
            takeLanes(batch - 1);
            // A new anchor at the next output keeps the counter, and with it the rounding of the
            // positions, small.
            if (outputsSinceAnchor == fracReanchorOutputCount) {
                anchor = position * targetRateHz / sourceRateHz;
                outputsSinceAnchor = 0;
                wholeSinceAnchor = 0;
            }
        } while (buffered > halfLength && count < runCapacity);
        int i = 0;
        if constexpr (FilterGroup != nullptr)
            for (; i + fracFilterGroupLength <= count; i += fracFilterGroupLength)
                FilterGroup(table, ring, rowStarts + i, windowStarts + i, offsets + i, out + i);
        for (; i < count; ++i)
            out[i] = Filter(table + rowStarts[i], ring + windowStarts[i], offsets[i]);
        out += count;
        rowStarts[0] = rowStarts[count];
        windowStarts[0] = windowStarts[count];
        offsets[0] = offsets[count];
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
