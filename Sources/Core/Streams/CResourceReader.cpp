/*
 * Reads a named resource through an inner stream chosen in open(): a memory reader when the
 * resource map has the name, otherwise a file reader. The other operations forward to that stream
 * and fail through notOpen() while there is none. The forwarders differ only in the call they pass
 * on.
 */
#include "Core/Streams/CResourceReader.h"

#include "Core/Streams/CFileReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/Streams/ResourceMap.h"

namespace qlx {

CResourceReader::~CResourceReader()
{
    delete mInner;
}

CErrorChain* CResourceReader::open(const CFlexString& name)
{
    delete mInner;
    // Cleared at once, so that the destructor cannot delete the old stream again should creating
    // the new one throw.
    mInner = nullptr;
    const std::uint8_t* data = nullptr;
    std::int32_t byteCount = 0;
    if (findResource(name, data, byteCount)) {
        mInner = new CMemoryReaderStatic(data, byteCount);
        return nullptr;
    }
    auto* file = new CFileReader;
    // Owned before the open is tried, so a failure leaks nothing. The unopened file reader then
    // stays as mInner, and later calls get its answer instead of the notOpen() error.
    mInner = file;
    if (CErrorChain* error = file->open(name))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CResourceReader::notOpen() const
{
    return QLX_ERROR("@qlxstr_CResourceReader_NotOpen No resource is open.");
}

const std::uint8_t* CResourceReader::getDataPtr()
{
    // Null also tells a caller such as readCompressedDataLZ4() that the bytes cannot be used in
    // place and must be read into a copy.
    return mInner ? mInner->getDataPtr() : nullptr;
}

CErrorChain* CResourceReader::skip(std::int32_t byteCount)
{
    if (!mInner)
        return notOpen();
    if (CErrorChain* error = mInner->skip(byteCount))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CResourceReader::read(void* buffer, std::int32_t byteCount)
{
    if (!mInner)
        return notOpen();
    if (CErrorChain* error = mInner->read(buffer, byteCount))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CResourceReader::readStreamed(void* buffer, std::int32_t& byteCount)
{
    // With no inner stream, byteCount keeps the value the caller passed in.
    if (!mInner)
        return notOpen();
    if (CErrorChain* error = mInner->readStreamed(buffer, byteCount))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CResourceReader::getPosition(std::int64_t& position)
{
    // getPositionInt() of the base class arrives here too, and getSizeInt() likewise at getSize().
    if (!mInner)
        return notOpen();
    if (CErrorChain* error = mInner->getPosition(position))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CResourceReader::setPosition(std::int64_t position)
{
    if (!mInner)
        return notOpen();
    if (CErrorChain* error = mInner->setPosition(position))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CResourceReader::getSize(std::int64_t& byteCount)
{
    if (!mInner)
        return notOpen();
    if (CErrorChain* error = mInner->getSize(byteCount))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
