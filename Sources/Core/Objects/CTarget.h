// CTarget<T*>: a reference from an owner object to another object of the trees, named by a fixed
// path or by the text of one of the owner's attributes. It holds nothing: every use looks the path
// up again and checks the class, so a destroyed or replaced object is simply not found, or found
// anew. It runs a change event when the object found differs from the last one, and keeps the
// owner subscribed to chosen events of whatever object the path names (event links).
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CTreeMap.h"

namespace qlx {

class CObject;

// What every CTarget<T*> shares; the template adds the class check. Used only on the thread of
// its holder's tree. Reports go to the debug log; nothing returns an error.
class CTargetBase : public CCheckedObject {
public:
    // Unsubscribes every event link.
    ~CTargetBase() override;
    CTargetBase(const CTargetBase&) = delete;
    CTargetBase& operator=(const CTargetBase&) = delete;

    // Set-up, and set-up again with another path or owner. owner: the object paths are resolved
    // from, whose attribute pathAttribute (when not empty) holds the path, and which subscribes
    // the event links. changeEvent (may be empty) runs on changeEventObject (null: the owner) at
    // once and whenever a lookup finds another object than the last one. Clears the required flag
    // and the remembered object, and moves every event link to the new path.
    void init(CObject& owner, const CFlexString& fixedPath, const CFlexString& changeEvent,
              CObject* changeEventObject, const CFlexString& pathAttribute);
    // A required reference reports every failed lookup to the debug log; holders set it right
    // after init.
    void setRequired(bool isRequired) { mIsRequired = isRequired; }
    bool isRequired() const { return mIsRequired; }

    // The path: the owner's attribute, read anew at every call, else the fixed path.
    CFlexString getPath() const;
    // Subscribes the owner's handler handlerName (an event of the owner's class) to the event of
    // the referenced object, now when the path is set and again at every init; a second link of
    // one event replaces the handler. Linking "view-area-update" also sends
    // "request-view-area-updates" to every new object found, so that it reports its area changes.
    void addEventLink(const CFlexString& eventName, const CFlexString& handlerName);

    CObject* getOwner() const { return mOwner; }

protected:
    CTargetBase() = default;

    // The steps of a lookup around the class check of the template.
    // The object at the path, of any class; null for the empty path and without an owner.
    CObject* findAtPath() const;
    // After the check: object is the object found when it has the class, else null. Remembers it,
    // runs the change event when it differs from the last one, and reports null when required.
    // False when the change event destroyed this reference: the caller touches it no more.
    [[nodiscard]] bool noteLookUp(CObject* object);
    // A lookup without an owner: nothing is looked up, a required reference reports it.
    void noteNoOwner() const;
    // The report of a null result used through getChecked.
    void reportNullUse() const;

private:
    struct EventLink {
        CFlexString handlerName;
        CFlexString subscribedFullName; // the sender name the owner subscribed under, or empty
    };

    // Runs the change event, and "request-view-area-updates" on the new object when linked. The
    // change event may destroy this reference with its owner (a popup closing itself): false
    // then, and nothing of this object was touched after the event.
    [[nodiscard]] bool notifyChanged();
    void reportNotFound() const;
    void subscribe(CObject& owner, const CFlexString& eventName, EventLink& link);
    static void unsubscribe(CObject& owner, const CFlexString& eventName, EventLink& link);

    CFlexString mPathAttribute;
    CFlexString mChangeEvent;
    CObject* mChangeEventObject = nullptr; // not owned
    bool mIsRequired = false;
    CFlexString mTargetFullName; // the full name of the path at the last init or addEventLink
    CObject* mCurrent = nullptr;     // the object the last lookup found, not owned
    CTreeMap<CFlexString, EventLink> mEventLinks; // by event name of the referenced object
    bool mHasViewAreaLink = false;
    CFlexString mFixedPath;
    CObject* mOwner = nullptr; // not owned
    bool* mDestroyedFlag = nullptr; // set by the destructor while a change event runs
};

template <class P>
class CTarget;

// T is CObject, a class derived from it, or an interface that objects implement beside CObject.
template <class T>
class CTarget<T*> : public CTargetBase {
public:
    CTarget() = default;

    // The object the path names when it is of class T (else null), looked up anew at every call.
    T* resolve()
    {
        bool isAlive = true;
        return lookUp(isAlive);
    }
    // resolve, with a report to the debug log when the result is null; callers still test it.
    T* getChecked()
    {
        bool isAlive = true;
        T* found = lookUp(isAlive);
        if (!found && isAlive)
            reportNullUse();
        return found;
    }

private:
    // isAlive: false when the change event destroyed this reference.
    T* lookUp(bool& isAlive)
    {
        if (!getOwner()) {
            noteNoOwner();
            return nullptr;
        }
        CObject* object = findAtPath();
        T* found = object ? dynamic_cast<T*>(object) : nullptr;
        isAlive = noteLookUp(found ? object : nullptr);
        return found;
    }
};

} // namespace qlx
