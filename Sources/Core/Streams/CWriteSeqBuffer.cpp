/*
 * Collects output in a list of chunks, of which only the last is being filled. mWritePointer,
 * mFreeCount and mCurrentByteCount describe that last chunk and must change together with the
 * list. append() adds to it, writeTo() and takeData() walk the chunks in order, and takeData()
 * ends with reset() so the object can be filled again.
 */
#include "Core/Streams/CWriteSeqBuffer.h"

#include "Core/Errors/CErrorChain.h"

#include <algorithm>
#include <cstring>

namespace qlx {

CWriteSeqBuffer::CWriteSeqBuffer(std::int32_t chunkByteCount) : mChunkByteCount(chunkByteCount), mWritePointer(mFirstChunk)
{
    mChunks.append({mFirstChunk, 0});
}

CWriteSeqBuffer::~CWriteSeqBuffer()
{
    // Starts at 1 because chunk 0 is the array inside the object and never came from the pool.
    for (int index = 1; index < mChunks.count(); ++index)
        freeBlock(mChunks[index].bytes);
}

void CWriteSeqBuffer::append(const void* bytes, std::int32_t byteCount)
{
    if (byteCount <= 0)
        return;
    const std::uint8_t* source = static_cast<const std::uint8_t*>(bytes);
    // An exact fit stays here and leaves mFreeCount at 0; the next append then copies nothing into
    // this chunk and opens a new one.
    if (byteCount <= mFreeCount) {
        std::memcpy(mWritePointer, source, static_cast<std::size_t>(byteCount));
        mWritePointer += byteCount;
        mFreeCount -= byteCount;
        return;
    }
    // Fills the old chunk to its end. With a chunk size of 2048 and 24 bytes free, appending 100
    // puts 24 here and 76 in a new chunk, leaving 1972 free.
    std::memcpy(mWritePointer, source, static_cast<std::size_t>(mFreeCount));
    // Must come before the new entry is added, while the last entry is still the chunk just
    // filled.
    mChunks[mChunks.count() - 1].byteCount = mCurrentByteCount;
    const std::int32_t remainingCount = byteCount - mFreeCount;
    const std::int32_t newChunkByteCount = std::max(mChunkByteCount, remainingCount);
    auto* chunk = static_cast<std::uint8_t*>(poolAlloc(static_cast<std::size_t>(newChunkByteCount)));
    mChunks.append({chunk, 0});
    std::memcpy(chunk, source + mFreeCount, static_cast<std::size_t>(remainingCount));
    mCurrentByteCount = newChunkByteCount;
    mWritePointer = chunk + remainingCount;
    // Changed last, since the lines above still need the old free count to split the source.
    mFreeCount = newChunkByteCount - remainingCount;
}

CErrorChain* CWriteSeqBuffer::write(const void* buffer, std::int32_t byteCount)
{
    append(buffer, byteCount);
    return nullptr;
}

std::int32_t CWriteSeqBuffer::getSize() const
{
    std::int32_t total = 0;
    for (int index = 0; index < mChunks.count(); ++index)
        total += usedInChunk(index);
    return total;
}

void CWriteSeqBuffer::takeData(CInlineBuf<std::uint8_t>& out)
{
    out.allocate(getSize());
    std::uint8_t* target = out.data();
    for (int index = 0; index < mChunks.count(); ++index) {
        const std::int32_t byteCount = usedInChunk(index);
        std::memcpy(target, mChunks[index].bytes, static_cast<std::size_t>(byteCount));
        target += byteCount;
        if (index > 0)
            freeBlock(mChunks[index].bytes);
    }
    reset();
}

CErrorChain* CWriteSeqBuffer::writeTo(COutputStream& target) const
{
    for (int index = 0; index < mChunks.count(); ++index)
        if (CErrorChain* error = target.write(mChunks[index].bytes, usedInChunk(index)))
            return QLX_PASS(error);
    return nullptr;
}

std::int32_t CWriteSeqBuffer::usedInChunk(int index) const
{
    // The last chunk's own byteCount is still 0, so its use comes from the counters: 2048 - 1972
    // gives 76.
    return index == mChunks.count() - 1 ? mCurrentByteCount - mFreeCount : mChunks[index].byteCount;
}

void CWriteSeqBuffer::reset()
{
    // Drops the entries without freeing their blocks, which takeData() has done by then.
    mChunks.setCount(1);
    mChunks[0] = {mFirstChunk, 0};
    mCurrentByteCount = kFirstChunkByteCount;
    mFreeCount = kFirstChunkByteCount;
    mWritePointer = mFirstChunk;
}

} // namespace qlx
