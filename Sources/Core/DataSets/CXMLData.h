// CXMLData: one loaded compiled data set, its string pool decoded. The pool lies either in the
// stream's own memory (an embedded data set, used in place) or in a buffer the record owns. Shared
// by counted references: the loader holds one while it runs, every template record made from the
// data set one more. The count is not atomic: data sets live on the thread of their trees.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Memory/COwnedArray.h"

#include <cstdint>
#include <string>

namespace qlx {

class CPosInputStream;

class CXMLData : public CPooled {
public:
    CXMLData() = default; // one reference, the creator's; no strings yet
    CXMLData(const CXMLData&) = delete;
    CXMLData& operator=(const CXMLData&) = delete;

    void addReference() { ++mRefCount; }
    // Destroys the record with its last reference.
    void releaseReference();

    // Pool. pool is the offset table (the data set's byte 8) and poolByteCount its size with the
    // texts. usePoolInPlace keeps the pointer (the bytes must outlive the record); takePool copies
    // nothing either but owns the buffer. Both decode every string and fail, naming the fault,
    // when an offset or a text leaves the pool.
    [[nodiscard]] CErrorChain* usePoolInPlace(const std::uint8_t* pool, std::uint32_t stringCount,
                                              std::uint32_t poolByteCount);
    [[nodiscard]] CErrorChain* takePool(CInlineBuf<std::uint8_t>&& pool, std::uint32_t stringCount);

    std::int32_t getStringCount() const { return mStrings.count(); }
    bool isPoolInPlace() const { return mPoolInPlace; }
    // String index's text, or null beyond the pool.
    const CFlexString* findString(std::uint32_t index) const
    {
        return index < std::uint32_t(mStrings.count()) ? mStrings[int(index)] : nullptr;
    }

private:
    ~CXMLData() = default; // through releaseReference only

    [[nodiscard]] CErrorChain* decodeStrings(std::uint32_t stringCount, std::uint32_t poolByteCount);

    std::int32_t mRefCount = 1;
    const std::uint8_t* mPool = nullptr;
    bool mPoolInPlace = false;
    CInlineBuf<std::uint8_t> mOwnedPool;
    COwnedArray<CFlexString> mStrings;
};

// Fills a fresh record from a stream that is not in memory: the string count, the pool size, then
// exactly that many bytes into a pool the record owns. A pool larger than the rest of the stream
// fails before anything is allocated.
[[nodiscard]] CErrorChain* readXMLStringPool(CXMLData& data, CPosInputStream& stream);

// The error of a data set that breaks the format: what is wrong, at the place that found it.
#define QLX_XML_MALFORMED(fullName, reason) \
    QLX_ERROR_OBJ(fullName, "@qlxstr_CXMLData_Malformed Malformed data set: %1.", std::string(reason).c_str())

} // namespace qlx
