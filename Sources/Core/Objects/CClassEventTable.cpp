/*
 * Binds attribute and event names to handler records and runs those records. The enter functions
 * fill the two maps during registration, the find functions return a pointer to the record inside
 * the map, and run calls the record's function, adding the place of registration to an error.
 */
#include "Core/Objects/CClassEventTable.h"

namespace qlx {

CErrorChain* CAttrHandler::run(CObject& object, CAttrValue& value) const
{
    if (CErrorChain* error = forward(object, value))
        return makeError(error, site.sourcePath, site.line, getEmptyString(), getEmptyString());
    return nullptr;
}

CErrorChain* CEventHandler::run(CObject& object, CAttrMap& parameters) const
{
    // takesParameters must match the pointer that is set, because addEvent leaves the other one
    // null.
    if (CErrorChain* error = takesParameters ? withParameters(object, parameters) : plain(object))
        return makeError(error, site.sourcePath, site.line, getEmptyString(), getEmptyString());
    return nullptr;
}

const CAttrHandler* CClassEventTable::findAttrHandler(const CFlexString& name) const
{
    const auto* node = mAttrHandlers.find(name);
    return node ? &node->value : nullptr;
}

const CAttrHandler* CClassEventTable::findAttrHandler(const char* name) const
{
    const auto* node = mAttrHandlers.find(name);
    return node ? &node->value : nullptr;
}

const CEventHandler* CClassEventTable::findEventHandler(const CFlexString& name) const
{
    const auto* node = mEventHandlers.find(name);
    return node ? &node->value : nullptr;
}

const CEventHandler* CClassEventTable::findEventHandler(const char* name) const
{
    const auto* node = mEventHandlers.find(name);
    return node ? &node->value : nullptr;
}

void CClassEventTable::enterAttr(const char* name, const CAttrHandler& handler)
{
    mAttrHandlers.findOrInsert(name)->value = handler;
}

void CClassEventTable::enterEvent(const char* name, const CEventHandler& handler)
{
    // Replaces the whole record, so rebinding a name can also switch between the plain form and
    // the one with parameters.
    mEventHandlers.findOrInsert(name)->value = handler;
}

} // namespace qlx
