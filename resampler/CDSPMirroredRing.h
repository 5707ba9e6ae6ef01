#pragma once

// A ring of samples whose first MirrorLength positions are repeated past its end, so that a
// kernel reads a window of up to MirrorLength + 1 consecutive samples from any position with
// no wrap test; only positions wrap. Storage is inside the object. One thread at a time.

#include "resampler/CDSPDouble2.h"

#include <cassert>
#include <cstring>

namespace ztv {

template <int RingLength, int MirrorLength>
class CDSPMirroredRing
{
    static_assert((RingLength & (RingLength - 1)) == 0, "positions wrap by masking");
    static_assert(MirrorLength <= RingLength);

public:
    static constexpr int positionMask = RingLength - 1;

    // Stores count samples, taken every stride (1 or 2) doubles from source, at positions
    // position onward, and those that land below the mirror length in the mirror too. The run
    // must not wrap: position + count <= RingLength. Reads nothing past the last sample taken.
    void write(int position, const double* source, int count, int stride = 1)
    {
        assert(position >= 0 && count >= 0 && position + count <= RingLength);
        assert(stride == 1 || stride == 2);
        const int mirroredCount = position < MirrorLength ? min(count, MirrorLength - position) : 0;
        double* target = samples_ + position;
        if (stride == 1) {
            std::memcpy(target, source, sizeof(double) * count);
        } else {
            // Two samples from two pairs at a time; the last pair read ends before the last sample.
            int i = 0;
            for (; i + 3 <= count; i += 2)
                storeDouble2(target + i, __builtin_shufflevector(loadDouble2(source + 2 * i),
                                                                 loadDouble2(source + 2 * i + 2), 0, 2));
            for (; i < count; ++i)
                target[i] = source[2 * i];
        }
        if (mirroredCount > 0)
            std::memcpy(target + RingLength, target, sizeof(double) * mirroredCount);
    }

    // Zeroes positions from onward to the end of the ring proper (history before the first input).
    void zeroFrom(int from)
    {
        assert(from >= 0 && from <= RingLength);
        std::memset(samples_ + from, 0, sizeof(double) * (RingLength - from));
    }

    // The window starting at position; valid for MirrorLength + 1 samples.
    const double* at(int position) const
    {
        assert(position >= 0 && position < RingLength);
        return samples_ + position;
    }

private:
    static int min(int a, int b) { return a < b ? a : b; }

    alignas(64) double samples_[RingLength + MirrorLength] = {};
};

} // namespace ztv
