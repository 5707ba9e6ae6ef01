// CAttrMap: names to attribute values, for the attributes of an object, the pending assignments
// of a new object and the parameters of an event.
#pragma once

#include "Core/Objects/CAttrValue.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CTreeMap.h"

namespace qlx {

// Owns its values. Names compare code unit by code unit, so an 8-bit and a UTF-16 name with the
// same units are one name, and iteration runs in that order. A copy copies every name and value
// (values start neither queued nor with a known handler). Belongs to one thread at a time.
class CAttrMap : public CTreeMap<CFlexString, CAttrValue> {
public:
    // The value of the name, inserted empty when missing: how events fill and read their
    // parameters (an absent parameter then reads as false, 0, 0.0 or the empty text).
    CAttrValue& valueFor(const char* name) { return findOrInsert(name)->value; }
    CAttrValue& valueFor(const CFlexString& name) { return findOrInsert(name)->value; }

    // The value of the name, or null; never inserts.
    template <class Name>
    CAttrValue* findValue(const Name& name)
    {
        Node* node = find(name);
        return node ? &node->value : nullptr;
    }
    template <class Name>
    const CAttrValue* findValue(const Name& name) const
    {
        const Node* node = find(name);
        return node ? &node->value : nullptr;
    }
};

} // namespace qlx
