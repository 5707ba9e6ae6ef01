#pragma once

// The stage interface of the resampler library: every processing stage, and the resampler
// itself, consumes blocks of samples at one rate and produces blocks at another, and says in
// advance how much input it needs, how much output one call can give and what delay it adds.
// The planner chains stages through this interface without knowing their kinds.
//
// Counts are in samples: input counts at the stage's input rate, output counts at its output
// rate. A stage belongs to one thread at a time; none of these operations takes a lock.

#include "resampler/CStdClassAllocator.h"

namespace ztv {

class CDSPProcessor : public CStdClassAllocator
{
public:
    CDSPProcessor() = default;
    virtual ~CDSPProcessor() = default;

    CDSPProcessor(const CDSPProcessor&) = delete;
    CDSPProcessor& operator=(const CDSPProcessor&) = delete;

    // --- Planning queries (no side effects)

    // Input samples, counted from construction or the last clear, needed for the output to
    // reach outputPosition (output samples counted after those the stage removes).
    virtual int getRequiredInputLength(int outputPosition) const = 0;

    // Whole output samples of delay still in the output. Every stage the planner builds
    // removes its own, so this is 0 for all of them.
    virtual int getLatency() const = 0;

    // The delay below one output sample that discarding samples cannot remove, [0, 1).
    // The next stage of a chain is constructed with it as an extra delay at its input.
    virtual double getLatencyFraction() const = 0;

    // The largest number of samples one process call with inputCount samples can return:
    // the size, in doubles, of the output buffer handed to process.
    virtual int getMaxOutputLength(int inputCount) const = 0;

    // --- Streaming

    // Back to the state right after construction: history zero, positions reset, the
    // latency to be removed again from the next output.
    virtual void clear() = 0;

    // Consumes all inputCount (>= 0) samples. On entry output points to a caller-owned buffer
    // of getMaxOutputLength(inputCount) doubles that does not overlap the input; the produced
    // samples are written there, and on return output points to the first of them (it may have
    // moved forward within that buffer) and the result is their number.
    virtual int process(const double* input, int inputCount, double*& output) = 0;
};

} // namespace ztv
