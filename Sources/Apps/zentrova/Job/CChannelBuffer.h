// The input block of one channel of a conversion job: blockLength doubles from the pooled
// allocator, into which the input's samples are read. Owned by the job thread.
#pragma once

#include "Core/Memory/CBlockPool.h"

#include <cstdint>

namespace qlx {

class CChannelBuffer : public CPooled {
public:
    explicit CChannelBuffer(std::int32_t blockLength)
        : mBlock(static_cast<double*>(poolAlloc(std::size_t(blockLength) * sizeof(double)))), mSamples(mBlock)
    {
    }
    ~CChannelBuffer() { freeBlock(mBlock); }
    CChannelBuffer(const CChannelBuffer&) = delete;
    CChannelBuffer& operator=(const CChannelBuffer&) = delete;

    double* getSamples() const { return mSamples; }

private:
    double* mBlock;
    double* mSamples; // where the samples are read to: the start of the block
};

} // namespace qlx
