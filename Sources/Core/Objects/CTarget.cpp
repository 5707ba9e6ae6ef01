// Object references: set-up, event links, lookups and their reports.
#include "Core/Objects/CTarget.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"
#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"

#include <string>

namespace qlx {

namespace {

// Resolves a path to an object afresh at each lookup and remembers the last result only to notice
// a change. A lookup passes from findAtPath through the template's class check to noteLookUp,
// which runs the change event when the result differs. Event links are subscribed in the owner's
// name under the target's full name, and each link keeps that name so that it can be undone after
// the path has changed. Because a change event may destroy the reference, false is handed back up
// to tell callers to stop touching it.
constexpr char kViewAreaUpdate[] = "view-area-update";
constexpr char kRequestViewAreaUpdates[] = "request-view-area-updates";

// One debug-log line: label, then text.
void writeLogLine(const char* label, const CFlexString& text)
{
    CFlexString line(label);
    line.append(text);
    writeDebugLog(line);
}

void runLoggingErrors(CObject& object, const CFlexString& eventName)
{
    if (CErrorChain* error = object.runEvent(eventName)) {
        logError(error);
        discardError(error);
    }
}

} // namespace

CTargetBase::~CTargetBase()
{
    // Non-null only while notifyChanged is running an event; it points into that call's stack
    // frame, which outlives this object.
    if (mDestroyedFlag)
        *mDestroyedFlag = true;
    // The owner must still be alive here, since unsubscribing calls into it.
    if (mOwner)
        for (auto& link : mEventLinks)
            unsubscribe(*mOwner, link.key, link.value);
}

CFlexString CTargetBase::getPath() const
{
    // A named attribute wins even when its text is empty; the fixed path is not a fallback for it.
    if (mOwner && !mPathAttribute.isEmpty())
        return mOwner->getAttrString(mPathAttribute);
    return mFixedPath;
}

void CTargetBase::init(CObject& owner, const CFlexString& fixedPath, const CFlexString& changeEvent,
                       CObject* changeEventObject, const CFlexString& pathAttribute)
{
    // Kept because mOwner is replaced before the links are moved, and the old subscriptions belong
    // to the old owner.
    CObject* const previousOwner = mOwner;
    mPathAttribute = pathAttribute;
    mChangeEvent = changeEvent;
    mIsRequired = false;
    mChangeEventObject = changeEventObject ? changeEventObject : &owner;
    // Starting from null, the first lookup that finds an object counts as a change.
    mCurrent = nullptr;
    mFixedPath = fixedPath;
    mOwner = &owner;
    // Must follow the three assignments that getPath reads: mPathAttribute, mFixedPath and mOwner.
    owner.resolveFullName(mTargetFullName, getPath());
    for (auto& link : mEventLinks) {
        // Subscriptions are moved by the name they were made under: the path may name another
        // full name by now.
        if (previousOwner)
            unsubscribe(*previousOwner, link.key, link.value);
        subscribe(owner, link.key, link.value);
    }
    (void)notifyChanged(); // nothing follows that could touch a destroyed reference
}

void CTargetBase::addEventLink(const CFlexString& eventName, const CFlexString& handlerName)
{
    EventLink& link = mEventLinks.findOrInsert(eventName)->value;
    if (mOwner)
        unsubscribe(*mOwner, eventName, link); // the subscription keeps its first handler
    link.handlerName = handlerName;
    // Without an owner the link is only recorded; init subscribes it later.
    if (mOwner) {
        mOwner->resolveFullName(mTargetFullName, getPath());
        subscribe(*mOwner, eventName, link);
    }
    if (eventName == kViewAreaUpdate)
        mHasViewAreaLink = true;
}

void CTargetBase::subscribe(CObject& owner, const CFlexString& eventName, EventLink& link)
{
    // With no target name nothing is subscribed, and subscribedFullName stays empty, which makes a
    // later unsubscribe do nothing.
    if (mTargetFullName.isEmpty())
        return;
    owner.listenObject(mTargetFullName, eventName, link.handlerName);
    link.subscribedFullName = mTargetFullName;
}

void CTargetBase::unsubscribe(CObject& owner, const CFlexString& eventName, EventLink& link)
{
    if (link.subscribedFullName.isEmpty())
        return;
    owner.unlistenObject(link.subscribedFullName, eventName);
    link.subscribedFullName = CFlexString();
}

// --- Lookups ---

CObject* CTargetBase::findAtPath() const
{
    return mOwner ? mOwner->findObject(getPath()) : nullptr;
}

bool CTargetBase::noteLookUp(CObject* object)
{
    // Losing the object is a change too: after init, lookups that give A, A, null, B run the
    // change event three times.
    if (object != mCurrent) {
        // Stored before the event runs, so a handler that looks the same path up again sees no
        // change and does not start the event anew.
        mCurrent = object;
        if (!notifyChanged())
            return false;
    }
    if (mIsRequired && !mCurrent) {
        reportNotFound();
        writeLogLine("Owner: ", mOwner->getFullName());
    }
    return true;
}

void CTargetBase::noteNoOwner() const
{
    if (mIsRequired)
        reportNotFound();
}

void CTargetBase::reportNotFound() const
{
    CFlexString line("Target object not found: ");
    line.append(getPath());
    line.appendChars(" (attr: ");
    line.append(mPathAttribute);
    line.appendChars(")");
    writeDebugLog(line);
}

void CTargetBase::reportNullUse() const
{
    writeDebugLog((std::string(datafault::kNullPointer) + " detected!").c_str());
    if (mOwner)
        writeLogLine("Owner: ", mOwner->getFullName());
    writeLogLine("ObjectName: ", getPath());
}

bool CTargetBase::notifyChanged()
{
    if (!mChangeEvent.isEmpty()) {
        // A change event run from inside another one's handler has a flag of its own; a
        // destruction reaches every flag up the chain.
        bool isDestroyed = false;
        bool* const outerFlag = mDestroyedFlag;
        mDestroyedFlag = &isDestroyed;
        runLoggingErrors(*mChangeEventObject, mChangeEvent);
        if (isDestroyed) {
            if (outerFlag)
                *outerFlag = true;
            // mDestroyedFlag is not restored on this path, because the member went with the
            // object; only locals are used after the event.
            return false;
        }
        mDestroyedFlag = outerFlag;
    }
    // The new object is asked for its area only after the change event. During init mCurrent has
    // just been cleared, so normally the request waits for the first successful lookup.
    if (mHasViewAreaLink && mCurrent)
        runLoggingErrors(*mCurrent, kRequestViewAreaUpdates);
    return true;
}

} // namespace qlx
