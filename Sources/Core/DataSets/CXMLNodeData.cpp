/*
 * Keeps a template's stored body by pointer or by copy, and holds one data set reference from
 * construction to destruction.
 */
#include "Core/DataSets/CXMLNodeData.h"

#include "Core/DataSets/CXMLData.h"

#include <cstring>

namespace qlx {

CXMLNodeData::CXMLNodeData(CXMLData& data, const CFlexString& tag, const std::uint8_t* body,
                           std::int32_t bodyByteCount, bool inPlace)
    : mTag(tag), mInPlace(inPlace), mBody(body), mBodyByteCount(bodyByteCount), mData(&data)
{
    data.addReference();
    // Without inPlace the caller's buffer may go after loading, so mBody moves to the copy.
    if (!inPlace) {
        mOwnedBytes.allocate(bodyByteCount);
        if (bodyByteCount > 0)
            std::memcpy(mOwnedBytes.data(), body, std::size_t(bodyByteCount));
        mBody = mOwnedBytes.data();
    }
}

CXMLNodeData::~CXMLNodeData()
{
    mData->releaseReference();
}

} // namespace qlx
