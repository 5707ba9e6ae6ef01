// CXMLNodeData: the run-time template that a template definition of a compiled data set leaves in
// its object: the tag of the objects made from it and the body (a stored element), replayed onto
// each such object by its init (attributes) and postInit (children). The body stays in the data
// set's memory when the set was loaded in place, else the record holds a copy (64 bytes or less
// inside the record). Holds a reference to the data set whose strings the body names.
#pragma once

#include "Core/Memory/CInlineBuf.h"
#include "Core/Objects/CObjectTemplate.h"

#include <cstdint>

namespace qlx {

class CXMLData;

class CXMLNodeData : public CObjectTemplate {
public:
    // body must be bodyByteCount bytes of a stored element; copied unless inPlace.
    CXMLNodeData(CXMLData& data, const CFlexString& tag, const std::uint8_t* body, std::int32_t bodyByteCount,
                 bool inPlace);

    const CFlexString& getTag() const override { return mTag; }
    [[nodiscard]] CErrorChain* applyAttributes(CObject& target) const override;
    [[nodiscard]] CErrorChain* buildChildren(CObject& target) const override;

    bool isInPlace() const { return mInPlace; }
    const std::uint8_t* getBody() const { return mBody; }
    std::int32_t getBodyByteCount() const { return mBodyByteCount; }
    // A copied body of 64 bytes or less lives inside the record.
    bool isBodyInside() const { return !mInPlace && mOwnedBytes.isInline(); }

private:
    ~CXMLNodeData() override; // through releaseReference only

    CFlexString mTag;
    bool mInPlace;
    const std::uint8_t* mBody;
    std::int32_t mBodyByteCount;
    CInlineBuf<std::uint8_t> mOwnedBytes;
    CXMLData* mData; // one reference
};

} // namespace qlx
