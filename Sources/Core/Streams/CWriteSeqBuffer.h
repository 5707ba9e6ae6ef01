// The growable in-memory output: collects written bytes in a sequence of chunks and never moves
// bytes once written. The first 1024 bytes and the first 4 chunk entries live inside the object;
// each later chunk is at least the chunk size given at construction, or as large as the one write
// that needs it. Owns its chunks; holds below 2 GB. Used by one thread at a time.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Streams/COutputStream.h"

namespace qlx {

class CWriteSeqBuffer : public COutputStream, public CPooled {
public:
    static constexpr std::int32_t kFirstChunkByteCount = 1024;

    // chunkByteCount: the least size of every chunk after the first (2048 for settings, strings
    // and messages, 32768 for larger records).
    explicit CWriteSeqBuffer(std::int32_t chunkByteCount);
    ~CWriteSeqBuffer() override;
    CWriteSeqBuffer(const CWriteSeqBuffer&) = delete;
    CWriteSeqBuffer& operator=(const CWriteSeqBuffer&) = delete;

    // Appends the bytes; at most one new chunk per call. Never fails.
    void append(const void* bytes, std::int32_t byteCount);
    [[nodiscard]] CErrorChain* write(const void* buffer, std::int32_t byteCount) override;

    // The number of bytes written.
    std::int32_t getSize() const;
    // Moves every written byte into out (exactly sized) and empties the buffer.
    void takeData(CInlineBuf<std::uint8_t>& out);
    // Writes every written byte to target, chunk by chunk; the buffer is unchanged. The current
    // chunk is written also when it holds nothing.
    [[nodiscard]] CErrorChain* writeTo(COutputStream& target) const;

    // The chunks in use (the first one included) and the size of the one being filled.
    int getChunkCount() const { return mChunks.count(); }
    std::int32_t getCurrentChunkByteCount() const { return mCurrentByteCount; }

private:
    struct SChunk {
        std::uint8_t* bytes;
        std::int32_t byteCount; // kept up to date for full chunks only
    };

    // Back to the state after construction; the chunks after the first must be freed already.
    void reset();
    // The bytes written into a chunk (the current one is the last).
    std::int32_t usedInChunk(int index) const;

    std::int32_t mChunkByteCount;
    std::int32_t mCurrentByteCount = kFirstChunkByteCount;
    std::int32_t mFreeCount = kFirstChunkByteCount;
    std::uint8_t* mWritePointer;
    CInlineArray<SChunk> mChunks;
    std::uint8_t mFirstChunk[kFirstChunkByteCount];
};

} // namespace qlx
