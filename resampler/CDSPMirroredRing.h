#pragma once

// A ring of samples whose first MirrorLength positions are repeated past its end, so that a
// kernel reads a window of up to MirrorLength + 1 consecutive samples from any position with
// no wrap test; only positions wrap. Storage is inside the object. One thread at a time.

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

    // Stores count samples, taken every stride doubles from source, at positions position
    // onward, and those that land below the mirror length in the mirror too. The run must not
    // wrap: position + count <= RingLength.
    void write(int position, const double* source, int count, int stride = 1)
    {
        assert(position >= 0 && count >= 0 && position + count <= RingLength);
        const int mirroredCount = position < MirrorLength ? min(count, MirrorLength - position) : 0;
        double* target = samples_ + position;
        if (stride == 1)
            std::memcpy(target, source, sizeof(double) * count);
        else
            for (int i = 0; i < count; ++i)
                target[i] = source[i * stride];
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
