// The input block of one channel of a conversion job: blockLength doubles from the pooled
// allocator, into which the input's samples are read. Owned by the job thread.
#pragma once

#include "Core/Memory/CBlockPool.h"

#include <cstdint>

namespace qlx {

class CChannelBuffer : public CPooled {
public:
    explicit CChannelBuffer(std::int32_t blockLength)
        : block(static_cast<double*>(poolAlloc(std::size_t(blockLength) * sizeof(double)))), samples(block)
    {
    }
    ~CChannelBuffer() { freeBlock(block); }
    CChannelBuffer(const CChannelBuffer&) = delete;
    CChannelBuffer& operator=(const CChannelBuffer&) = delete;

    double* getSamples() const { return samples; }

private:
    double* block;
    double* samples; // where the samples are read to: the start of the block
};

} // namespace qlx
