// CObject's attributes: getters, typed setters, change handlers and their queue.
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CAttrValue.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"

namespace qlx {

namespace {

// Reads attributes with a neutral result when one is missing, and runs change handlers either at
// once or from a queue. The queue is a singly linked list threaded through the stored values
// themselves and headed by mQueuedAttrHead: runAttrHandler adds to it and runQueuedAttrHandlers
// empties it. setAttributes defers the handlers of a whole batch, so that they run after its last
// value is stored. A failing handler comes back as an error chain with the object's full name
// added.
const CFlexString& textOrEmpty(const CAttrValue* value) { return value ? value->getText() : getEmptyString(); }

} // namespace

// Getters

const CFlexString& CObject::getAttrString(const CFlexString& name) const { return textOrEmpty(findAttr(name)); }

const CFlexString& CObject::getAttrString(const char* name) const { return textOrEmpty(findAttr(name)); }

int32_t CObject::getAttrInt(const char* name) const
{
    const CAttrValue* value = findAttr(name);
    return value ? value->getInt() : 0;
}

double CObject::getAttrDouble(const char* name) const
{
    const CAttrValue* value = findAttr(name);
    return value ? value->getDouble() : 0.0;
}

bool CObject::getAttrBool(const char* name) const
{
    const CAttrValue* value = findAttr(name);
    return value && value->getBool();
}

// Setters

CErrorChain* CObject::setAttrInt(const CFlexString& name, int32_t value, bool runNow)
{
    return storeAttr(name, runNow, [value](CAttrValue& stored) { stored.setInt(value); });
}

CErrorChain* CObject::setAttrDouble(const CFlexString& name, double value, bool runNow)
{
    return storeAttr(name, runNow, [value](CAttrValue& stored) { stored.setDouble(value); });
}

CErrorChain* CObject::setAttrLiteral(const CFlexString& name, const CFlexString& text, bool runNow)
{
    return storeAttr(name, runNow, [&text](CAttrValue& stored) { stored.setLiteral(text); });
}

CErrorChain* CObject::setAttribute(CObject& source, const CFlexString& name, const CAttrValue& value)
{
    if (CErrorChain* error = setAttrValue(name, value, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CObject::setAttributes(const CAttrMap& attributes, bool runHandlers)
{
    // A read-only object ignores the whole batch and still returns null, so null does not prove
    // that anything was stored.
    if (mReadOnly)
        return nullptr;
    // The first failure ends the batch: entries stored before it stay stored, and handlers queued
    // for them wait for a later drain.
    for (const auto& entry : attributes)
        if (CErrorChain* error = setAttrValue(entry.key, entry.value, false))
            return QLX_PASS_OBJ(error, getFullName());
    if (runHandlers)
        if (CErrorChain* error = runQueuedAttrHandlers())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Change handlers

CErrorChain* CObject::runAttrHandler(const CFlexString& name, CAttrValue& value, bool runNow)
{
    // The lookup result is kept in the value, including a null one; the flag tells "no handler"
    // from "not looked up yet".
    if (!(value.mFlags & CAttrValue::kHandlerKnown)) {
        value.mHandler = mClassTable ? mClassTable->findAttrHandler(name) : nullptr;
        value.mFlags |= CAttrValue::kHandlerKnown;
    }
    if (!value.mHandler)
        return nullptr;
    if (!runNow) {
        // The queued bit keeps a value in the list at most once, since linking it again would
        // overwrite mNextQueued and break the chain. New values go to the front: deferring a, b,
        // a, c runs c, b, a, each once.
        if (!value.isQueued()) {
            value.mNextQueued = mQueuedAttrHead;
            mQueuedAttrHead = &value;
            value.mFlags |= CAttrValue::kQueued;
        }
        return nullptr;
    }
    if (CErrorChain* error = value.mHandler->run(*this, value))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CObject::runQueuedAttrHandlers()
{
    if (mReadOnly)
        return nullptr;
    // The list is detached first, so values that handlers defer meanwhile start a new list, which
    // this loop does not run.
    CAttrValue* next = mQueuedAttrHead;
    mQueuedAttrHead = nullptr;
    while (next) {
        CAttrValue& value = *next;
        // The link is read and the bit cleared before the handler runs, because the handler may
        // queue this same value again and overwrite mNextQueued.
        next = value.mNextQueued;
        value.mFlags &= uint8_t(~CAttrValue::kQueued);
        if (CErrorChain* error = value.mHandler->run(*this, value)) {
            // The values behind the failure leave the queue unrun; without their queued bit a
            // later deferred set queues them again.
            for (; next; next = next->mNextQueued)
                next->mFlags &= uint8_t(~CAttrValue::kQueued);
            return QLX_PASS_OBJ(error, getFullName());
        }
    }
    return nullptr;
}

} // namespace qlx
