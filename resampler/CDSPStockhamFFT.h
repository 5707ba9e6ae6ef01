#pragma once

// Complex transforms of doubles of 2^9, 2^10, 2^12 and 2^13 points for processors with AVX2 and
// FMA: the paired transforms of the FFT objects of orders 10, 11, 13 and 14 (the transforms of
// the 90 % rows' blocks, the long transforms of the 99 % halving stage), where these run a tenth
// to a fifth faster than FFTW's patient plans (whose codelets here fuse no multiply-adds) and in
// under half the time of its estimated ones at 2^12 and 2^13.
//
// A self-sorting (Stockham) decimation in frequency, each pass compiled for its length and
// stride: two passes of radix 16 and 32 for 2^9 and of radix 32 for 2^10, five of radix 4 and 8
// for the longer lengths. The first pass runs across pairs of neighbouring numbers, the others
// across the numbers a stride apart; the twiddles of each pass are laid out in the order it reads
// them. The passes but the last go from buffer to buffer, the last, which has no twiddles, in
// place. Out of place as a whole, unnormalised as FFTW's, on arrays of interleaved (Re, Im) pairs
// as FFTW's complex arrays are.
//
// Made once per length (the twiddles are its only state) and shared: the transforms only read
// the object, so any number of threads may run them at once, each with a scratch array of its
// own.

#include "resampler/CDSPAlignedBuffer.h"

#include <cstddef>
#include <vector>

namespace ztv {

class CDSPStockhamFFT
{
public:
    // Whether transforms of 2^order complex points exist on this processor; whether they are
    // among the lengths made here (on processors that can run them).
    static bool isAvailable(int order);
    static bool hasOrder(int order);
    static bool isProcessorCapable();

    // Only where isAvailable(order).
    explicit CDSPStockhamFFT(int order);

    CDSPStockhamFFT(const CDSPStockhamFFT&) = delete;
    CDSPStockhamFFT& operator=(const CDSPStockhamFFT&) = delete;

    // The transforms of length() numbers from in to out, e^(-2πi·jk/length()) forward and
    // e^(+2πi·jk/length()) backward. in is only read and may not overlap out; scratch holds
    // scratchDoubleCount() doubles, overlapping neither. Any alignment.
    void forward(const double* in, double* out, double* scratch) const;
    void backward(const double* in, double* out, double* scratch) const;

    // The forward transform of numbers that lie in four quarters of length()/4 each, quarter i
    // from quarters[i] on, where the first pass reads them: a caller whose numbers lie in pieces
    // (a stream's new samples where its caller has them, and its history) gathers only the
    // quarters that straddle them. The same arithmetic, so the same bits, as forward on the
    // quarters laid end to end.
    void forward(const double* const* quarters, double* out, double* scratch) const;

    // The transform's intermediate numbers and the room to place them half a page away from out.
    static std::size_t scratchDoubleCount(int order);

    int length() const { return length_; }

    static constexpr int maxPassCount = 5;

    using CPassFunction = void (*)(const double* __restrict source, double* __restrict target,
                                   const double* __restrict twiddles);
    using CQuartersPassFunction = void (*)(const double* const* __restrict quarters, double* __restrict target,
                                           const double* __restrict twiddles);

private:
    struct CPasses
    {
        CPassFunction run[maxPassCount] = {};
        CQuartersPassFunction firstFromQuarters = nullptr; // forward: run[0] reading the quarters where they lie
        const double* twiddles[maxPassCount] = {};
        CDSPAlignedBuffer twiddleBlock;
    };

    // cosines: cos(2πe/length()) for e = 0 to length()/4.
    void makePasses(bool isForward, const std::vector<double>& cosines, CPasses& passes) const;
    // The first pass reads the quarters where quarters is not null, else in.
    void execute(const CPasses& passes, const double* in, const double* const* quarters, double* out,
                 double* scratch) const;

    int order_;
    int length_;
    int passCount_;
    CPasses forward_;
    CPasses backward_;
};

} // namespace ztv
