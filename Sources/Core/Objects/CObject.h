// CObject: the node of every object tree (windows, views, controls, timers, parameters, services).
// A tree owns its nodes: a parent creates its children by creator tag or from run-time templates,
// names them uniquely among their siblings and destroys them with itself.
#pragma once

#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CAttrValue.h"
#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Objects/CObjectTemplate.h"
#include "Core/Memory/CTreeMap.h"

#include <cstdint>

namespace qlx {

class CClassEventTable;

// A node of an object tree. Owns its children (creation order), its attribute map, its name index
// over the children, its run-time template map and, for a template-definition object, the
// template itself. Belongs to the thread that owns its tree; nothing here locks.
//
// Overrides of init, postInit and initChilds call CObject's version first; overrides of release
// and detach call it last. Handlers are bound by name through the class table of the creator tag.
class CObject : public CCheckedObject, public CPooled {
public:
    // Load states, each set only when its step succeeded.
    static constexpr int32_t kStateConstructed = 0;
    static constexpr int32_t kStateInitialised = 1; // after init
    static constexpr int32_t kStatePostInitialised = 2; // after postInit
    static constexpr int32_t kStateChildrenInitialised = 3; // after initChilds
    static constexpr int32_t kStateLoaded = 4; // set by the tree builder after initChilds

    // Empty, state 0, writable, in no tree yet: makeRoot or addChild links it.
    CObject();
    ~CObject() override;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Lifecycle (virtual; see the class comment for the order of base calls)
    // Replays the template's attributes, applies the pending attribute map, state 1.
    [[nodiscard]] virtual CErrorChain* init();
    // Runs the queued attribute handlers, state 2, creates the template's children.
    [[nodiscard]] virtual CErrorChain* postInit();
    // State 3; read-only when no shared object exists at that moment. CObject's version never fails.
    [[nodiscard]] virtual CErrorChain* initChilds();
    // Called on the parent right after a child was appended, before the child's init.
    [[nodiscard]] virtual CErrorChain* onChildAdded(CObject& child);
    // Takes the child out of the children, the name index and the template map; never overridden.
    virtual void removeChild(CObject& child);
    // First step of destruction: drops subscriptions and attribute bindings.
    virtual void release();
    // Last step before deletion: removeChild on the parent.
    virtual void detach();
    // Handler of "release-child-bridged": destroys the descendant named by the parameter "sender".
    [[nodiscard]] virtual CErrorChain* onReleaseChildBridged(CAttrMap& parameters);

    // Creator and class table of the plain object ("core:object" and its kin)
    static CObject* create();
    // Enters CObject's own names: the event "release-child-bridged".
    static void registerHandlers(CClassEventTable& table);

    // Trees
    // The object becomes the root of a tree without a listener registry: its own root, no parent,
    // the base class table, object id -1.
    static void makeRoot(CObject& object);
    // Destroys the object and its subtree: release, children from the last to the first, detach,
    // delete. Accepts a root or any node; null does nothing.
    static void destroyObject(CObject* object);
    // The root of the shared tree ("shared::" paths, templates of last resort), or null. The
    // application sets it before any other tree is built and clears it when the shared tree goes.
    static CObject* getSharedObject();
    static void setSharedObject(CObject* sharedObject);

    // Building (the child is linked, named and appended, but not initialised)
    // Creates a child by tag: with useTemplates a run-time template of that name in reach comes
    // first, then the creator registry, else a plain CObject (logged unless the tag is "template"
    // or "content"). child is written as soon as the child exists, also when onChildAdded fails.
    [[nodiscard]] CErrorChain* addChild(CObject*& child, const CFlexString& tag, const CFlexString& name,
                                        bool useTemplates);
    // Builds a whole child of class T from a run-time template: addChild, the class check, the
    // pending attributes (borrowed until the call returns), the attributes, init, postInit,
    // initChilds. A child of another class is destroyed again.
    template <class T>
    [[nodiscard]] CErrorChain* createChild(T*& object, const CFlexString& templateName, const CFlexString& childName,
                                           bool checkTemplate, CAttrMap* pendingAttributes, CAttrMap* attributes);
    // Takes the child's short name out of the name index (only while it names this child).
    void unregisterChildName(CObject& child);
    // Run-time templates. setNodeData makes the object a template definition holding one reference
    // to the template (taken over from the caller; a previous one is released). enterTemplate lists
    // such a child in this object's template map under its short name, replacing an entry of that
    // name. addTemplate does both for a new loaded child named name, as a data set's template
    // element does; it takes over the caller's reference also when it fails.
    void setNodeData(CObjectTemplate* ownedTemplate);
    void enterTemplate(CObject& definition);
    [[nodiscard]] CErrorChain* addTemplate(const CFlexString& name, CObjectTemplate* ownedTemplate);
    // The load state that the tree builder sets after a successful initChilds.
    void markLoaded() { mLoadState = kStateLoaded; }
    // The pending attribute map that init applies (borrowed, may be null).
    void setPendingAttributes(CAttrMap* pendingAttributes) { mPendingAttributes = pendingAttributes; }

    // Node
    // The children in creation order; not to be held across a change of the tree.
    const CInlineArray<CObject*>& getChildren() const { return mChildren; }
    CObject* getParent() const { return mParent; }
    CObject* getRoot() const { return mRoot; }
    const CFlexString& getTag() const { return mTag; }
    const CClassEventTable* getClassTable() const { return mClassTable; }
    int32_t getLoadState() const { return mLoadState; }
    bool isReadOnly() const { return mReadOnly; }
    int32_t getObjectId() const { return mObjectId; }
    // The template definition this object was made from, or null.
    CObject* getTemplate() const { return mTemplate; }
    // The run-time template a template-definition object owns, or null.
    const CObjectTemplate* getNodeData() const { return mNodeData; }

    // Names and paths
    // The "full-name" attribute's text, the shared empty string for a root.
    const CFlexString& getFullName() const;
    // The part of the full name after its last ".", all of it without one.
    void getShortName(CFlexString& shortName) const;
    // A child by "base", "base#n" (hexadecimal forms too) or "base#" (the highest number); null.
    CObject* findChild(const CFlexString& name) const;
    // The object a path leads to, or null: "." or "^" start here, "shared::" at the shared object,
    // anything else (an optional "/" first) at the root; segments walk down by name, "^" up.
    CObject* findObject(const CFlexString& path) const;
    // The full name a path denotes, also when no such object exists (empty when it leads nowhere).
    void resolveFullName(CFlexString& fullName, const CFlexString& path) const;
    bool isDescendantOf(const CFlexString& fullName) const;
    bool isSelfOrDescendantOf(const CFlexString& fullName) const;
    // A run-time template of that name in this object's map, an ancestor's or the shared object's.
    CObject* findTemplate(const CFlexString& templateName) const;
    bool hasTemplate(const CFlexString& templateName) const { return findTemplate(templateName) != nullptr; }
    // The object named by the own attribute attrName, cast to T. An empty attribute gives null,
    // and an error only when required.
    template <class T>
    [[nodiscard]] CErrorChain* findObjectByAttr(T*& object, const char* attrName, bool required);
    // The object at path, cast to T; errors name the path and its full name.
    template <class T>
    [[nodiscard]] CErrorChain* findObjectChecked(T*& object, const CFlexString& path);

    // --- Attributes ---
    // Getters: the object's own attributes only (ancestors are reached through expressions); an
    // absent attribute, or one that does not convert, reads as the shared empty text, false, 0 or
    // 0.0 and is not inserted. A text stays valid until the attribute is set again.
    const CFlexString& getAttrString(const CFlexString& name) const;
    const CFlexString& getAttrString(const char* name) const;
    int32_t getAttrInt(const char* name) const;
    double getAttrDouble(const char* name) const;
    bool getAttrBool(const char* name) const;
    // The attribute's value, or null; never inserts.
    const CAttrValue* findAttr(const CFlexString& name) const { return mAttributes.findValue(name); }
    const CAttrValue* findAttr(const char* name) const { return mAttributes.findValue(name); }
    // Every attribute in name order.
    const CAttrMap& getAttributes() const { return mAttributes; }

    // Setters. Each stores the value, runs the attribute's change handler at once (runNow) or
    // queues it for runQueuedAttrHandlers, then passes the value to the objects bound to the
    // attribute; the handler runs and the bound objects are told on every set, also when the
    // value did not change. A read-only object or an empty name: success, nothing changes. An
    // error of the handler or of a bound object is returned; the new value stays stored.
    // There is no bool setter: set the text "true" or "false".
    [[nodiscard]] CErrorChain* setAttrInt(const CFlexString& name, int32_t value, bool runNow);
    [[nodiscard]] CErrorChain* setAttrDouble(const CFlexString& name, double value, bool runNow);
    // Expands the references in braces that the text holds ("{/^ title?Untitled}",
    // "{*/ui.style panel-color}") and stores the result with its canonical type. For texts of the
    // program's own data only: an expansion that does not settle (a reference that keeps
    // reproducing itself) fails with an error and stores nothing.
    [[nodiscard]] CErrorChain* setAttrText(const CFlexString& name, const CFlexString& text, bool runNow);
    // Stores text that comes from outside (a stored setting, a file path, a message that may hold
    // one) with its canonical type but never expands it, not even when it is later copied into a
    // bound attribute or referenced from an expression: "/music/{live}/a.wav" stays as it is.
    // Outside text goes through here, never through setAttrText.
    [[nodiscard]] CErrorChain* setAttrLiteral(const CFlexString& name, const CFlexString& text, bool runNow);
    // A text value that is not literal is expanded like setAttrText (and stored with its canonical
    // type when a reference was replaced); every other value is copied with its type and caches.
    [[nodiscard]] CErrorChain* setAttrValue(const CFlexString& name, const CAttrValue& value, bool runNow);
    // Delivery of a bound attribute change from source: setAttrValue with runNow.
    [[nodiscard]] virtual CErrorChain* setAttribute(CObject& source, const CFlexString& name, const CAttrValue& value);
    // setAttrValue of every entry in name order with handlers queued, then, with runHandlers, the
    // drain. Read-only object: success, nothing changes.
    [[nodiscard]] CErrorChain* setAttributes(const CAttrMap& attributes, bool runHandlers);

    // Change handlers
    // Finds the class table's handler of the name once per attribute (kept in the value); none:
    // success. runNow calls it (an attribute that is queued stays queued); else the attribute is
    // queued unless it already is.
    [[nodiscard]] CErrorChain* runAttrHandler(const CFlexString& name, CAttrValue& value, bool runNow);
    // Runs the queued handlers, from the attribute queued last to the one queued first, each with
    // the value stored last. The first error ends the drain; the attributes behind it leave the
    // queue without running and are queued again by their next deferred set. Handlers queued
    // during the drain wait for the next one. Read-only object: success, nothing runs.
    [[nodiscard]] CErrorChain* runQueuedAttrHandlers();

    // Expressions and bindings
    // The text of the attribute a reference names ("name", "/path name", "/path"; an empty
    // reference or name means nameBeingSet) in the object found, or in its nearest ancestor that
    // has it unless ownObjectOnly; defaultText when nothing is found.
    const CFlexString& evalAttrRef(const CFlexString& reference, const CFlexString& nameBeingSet,
                                   const CFlexString& defaultText, bool ownObjectOnly);
    // A bound reference without its "*" ("/path attr" or "base-name attr"): binds nameBeingSet of
    // this object to the source attribute, so that its later changes are delivered here, and gives
    // the source's current text. No such source, a read-only one or this object itself: the empty
    // text and no binding. The last binding of one source attribute to this object wins.
    const CFlexString& evalBoundAttrRef(const CFlexString& nameBeingSet, const CFlexString& reference);
    // Delivers a change of this object's attribute to every object bound to it (setAttribute);
    // the first error ends the delivery. Deliveries nested deeper than a cycle of bindings could
    // ever need fail with an error instead of recursing without end.
    [[nodiscard]] CErrorChain* notifyAttrListeners(const CFlexString& name, const CAttrValue& value);
    // Removes every binding in both directions: the part of release that concerns attributes.
    void releaseAttrBindings();
    // --- end of attributes ---

    // --- Events ---
    // (The classes named here with "class"/"struct" are declared by these uses: CObject.h does
    // not include their headers, Core/Objects/CListenerRegistry.h and Core/Objects/CObjectEventBridge.h.)
    //
    // Running. The handler that the object's class binds to the event name runs at once, on the
    // calling thread; a plain handler never sees the list, and the form without a list gives a
    // handler with parameters an empty one. An unknown name fails with the UnknownEvent error.
    [[nodiscard]] CErrorChain* runEvent(const CFlexString& eventName);
    [[nodiscard]] CErrorChain* runEvent(const CFlexString& eventName, CAttrMap& parameters);
    // Sending: the event of this object as a sender reaches every object subscribed to its full
    // name and the event name. Subscribers served by a bridge of the calling thread run before the
    // call returns (ascending addresses), the others later on their bridge's thread; forced sends
    // every delivery through the bridges. Without a listener registry nothing happens. The list
    // gains "sender" and "event-name" (and the bridging entries below) when anyone listens.
    [[nodiscard]] CErrorChain* sendEvent(const CFlexString& eventName, bool forced = false);
    [[nodiscard]] CErrorChain* sendEvent(const CFlexString& eventName, CAttrMap& parameters, bool forced = false);
    // Posting: the event runs later on this object, on the thread of the nearest bridge at or
    // above it, also when posted from that thread; it is dropped when the object is gone or its
    // full name belongs to a newer object by then, and when no bridge is above it. The list gains
    // "sender" (senderText), "listener", "listener-id" and "listener-proc" (the event name); the
    // bridge copies it. Any thread; failures go to the debug log.
    void postEvent(const CFlexString& senderText, const CFlexString& eventName, CAttrMap& parameters);
    void postEvent(const CFlexString& senderText, const CFlexString& eventName);

    // Subscriptions of this object as a listener, by the sender's full name (resolveFullName), so
    // that a sender that does not exist yet, or is made again, is served too. handlerName names an
    // event of this object's class; a name the class lacks is logged and subscribes nothing, and a
    // second subscription to the same sender and event keeps the first handler. Unsubscribing
    // cancels this object's deliveries of the sender that still wait in its queue.
    void listenObject(const CFlexString& senderFullName, const CFlexString& eventName, const CFlexString& handlerName);
    void unlistenObject(const CFlexString& senderFullName, const CFlexString& eventName);
    // The part of release that concerns events: every subscription is dropped.
    void releaseSubscriptions();

    // Bridges and the registry
    // The nearest object at or above this one with a bridge of its own, with that bridge and the
    // id of its thread; null (outputs untouched) when there is none.
    CObject* findBridge(uint32_t& threadId, class CObjectEventBridge*& bridge);
    // Makes this object a bridge object: deliveries below stop here, on threadId.
    void setOwnBridge(class CObjectEventBridge* bridge, uint32_t threadId);
    class CListenerRegistry* getListenerRegistry() const { return mListenerRegistry.registry; }
    // The id of the tree's registry; the tree must have one.
    int32_t getRegistryId() const;
    // makeRoot, then the root takes the registry (owned from now on, null for none) and its first
    // object id.
    static void makeRoot(CObject& object, class CListenerRegistry* registry);
    // Tree building, once the new child is named: it joins parent's registry with the next object
    // id, or gets -1 without one.
    void joinListenerRegistry(const CObject& parent);
    // The full name for threads other than the tree's: it reads only what stays fixed once the
    // object is named, never the attribute map, which the tree's thread may change meanwhile.
    const CFlexString& getFullNameOnAnyThread() const;
    // Destroys this object later, on its bridge's thread, outside the running handler: posts
    // "release-child-bridged" to the parent. Nothing without a parent.
    void releaseBridged();
    // --- end of events ---

private:
    // Children of one base name by number.
    using NumberIndex = CTreeMap<int32_t, CObject*>;

    void nameChild(CObject& child, const CFlexString& name);
    // Applies one pending assignment; the header's location line comes first, as in every caller.
    [[nodiscard]] CErrorChain* applyPendingAttribute(const CFlexString& name, CAttrValue& value)
    {
        if (CErrorChain* error = setAttrValue(name, value, false))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }

    // Node
    const CClassEventTable* mClassTable = nullptr;
    CAttrMap mAttributes;
    CInlineArray<CObject*> mChildren; // owned, creation order; 8 pointers inline
    int32_t mLoadState = kStateConstructed;
    bool mReadOnly = false;
    CObjectTemplate* mNodeData = nullptr; // owned: only a template-definition object has one
    CAttrMap* mPendingAttributes = nullptr; // borrowed from the creator until init
    CObject* mTemplate = nullptr;
    CTreeMap<CFlexString, NumberIndex> mNameIndex; // base name -> number -> child
    CObject* mParent = nullptr;
    CObject* mRoot = nullptr;
    int32_t mObjectId = -1; // from the tree's listener registry; -1 without one
    CFlexString mTag;
    CTreeMap<CFlexString, CObject*> mTemplateMap; // short name -> template-definition child
    // --- Events ---
    // The root owns the tree's registry; every other object borrows it.
    struct ListenerRegistryLink {
        ListenerRegistryLink() = default;
        ListenerRegistryLink(const ListenerRegistryLink&) = delete;
        ListenerRegistryLink& operator=(const ListenerRegistryLink&) = delete;
        ~ListenerRegistryLink();

        class CListenerRegistry* registry = nullptr;
        bool isOwner = false;
    };
    // Sender full name -> event name -> the class table's handler record (tables live as long as
    // the process).
    using EventSubscriptions = CTreeMap<CFlexString, const struct CEventHandler*>;

    CTreeMap<CFlexString, EventSubscriptions> mSubscriptions;
    ListenerRegistryLink mListenerRegistry;
    class CObjectEventBridge* mOwnBridge = nullptr; // not owned: the bridge object owns it
    uint32_t mBridgeThreadId = 0;
    bool mUsesParentBridge = true; // false only in a bridge object
    const CAttrValue* mFullNameValue = nullptr; // the "full-name" attribute, null for a root
    // --- end of events ---

    // --- Attributes ---
    // Source attribute name -> the listener's target attribute name.
    using AttrBindingNames = CTreeMap<CFlexString, CFlexString>;
    struct NoValue {};

    // Whether a set changes anything: not on a read-only object, not with an empty name.
    bool acceptsAttrSet(const CFlexString& name) const { return !mReadOnly && !name.isEmpty(); }
    // The steps of every set: store (a callable that fills the value), the handler, the bound objects.
    template <class Store>
    [[nodiscard]] CErrorChain* storeAttr(const CFlexString& name, bool runNow, const Store& store)
    {
        if (!acceptsAttrSet(name))
            return nullptr;
        CAttrValue& stored = mAttributes.valueFor(name);
        store(stored);
        if (CErrorChain* error = runAttrHandler(name, stored, runNow))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = notifyAttrListeners(name, stored))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    // Expansion of working in place; replaced tells whether any reference was replaced.
    [[nodiscard]] CErrorChain* expandAttrText(CFlexString& working, const CFlexString& nameBeingSet, bool& replaced);
    // The value a plain reference names, or null.
    const CAttrValue* findReferencedAttr(const CFlexString& reference, const CFlexString& nameBeingSet,
                                         bool ownObjectOnly) const;
    // The value behind a bound reference (binding it as evalBoundAttrRef does), or null.
    const CAttrValue* bindReferencedAttr(const CFlexString& nameBeingSet, const CFlexString& reference);
    // This attribute or the nearest ancestor's of that name, or only this object's.
    const CAttrValue* findAttrInLineage(const CFlexString& name, bool ownObjectOnly) const;

    CAttrValue* mQueuedAttrHead = nullptr; // the pending handler queue, linked through the values
    CTreeMap<CObject*, AttrBindingNames> mAttrListeners; // objects bound to attributes of this one
    CTreeMap<CObject*, NoValue> mAttrSources; // objects whose listeners hold this one
    // --- end of attributes ---
};

// Reads the number part of "base#number": an optional "-", then decimal digits, or hexadecimal
// digits after "0x", "0X", "#" or "$"; the whole text. False when it is no such number.
bool parseChildNumber(const CFlexString& text, int32_t& number);

template <class T>
CErrorChain* CObject::createChild(T*& object, const CFlexString& templateName, const CFlexString& childName,
                                  bool checkTemplate, CAttrMap* pendingAttributes, CAttrMap* attributes)
{
    if (checkTemplate && !hasTemplate(templateName))
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_createChild_NoTemplate Run-time template '%1' does not exist.",
                             templateName);
    object = nullptr;
    CObject* child = nullptr;
    if (CErrorChain* error = addChild(child, templateName, childName, true))
        return QLX_PASS_OBJ(error, getFullName());
    T* typed = dynamic_cast<T*>(child);
    if (!typed) {
        destroyObject(child);
        return QLX_ERROR_OBJ(getFullName(),
                             "@qlxstr_CObject_createChild_InvalidObjectClass Object of invalid class created (child tag "
                             "'%1', child name '%2').",
                             templateName, childName);
    }
    object = typed;
    child->setPendingAttributes(pendingAttributes);
    if (attributes)
        if (CErrorChain* error = child->setAttributes(*attributes, false))
            return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = child->init())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = child->postInit())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = child->initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

template <class T>
CErrorChain* CObject::findObjectByAttr(T*& object, const char* attrName, bool required)
{
    const CFlexString& path = getAttrString(attrName);
    if (path.isEmpty()) {
        object = nullptr;
        if (!required)
            return nullptr;
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_findObjectByAttr_AttrEmpty Object name attribute '%1' cannot be empty.",
                             attrName);
    }
    CObject* found = findObject(path);
    CFlexString fullName;
    if (!found) {
        resolveFullName(fullName, path);
        return QLX_ERROR_OBJ(getFullName(),
                             "@qlxstr_CObject_findObjectByAttr_FindError Name attribute '%1' refers to a non-existent "
                             "object '%2' ('%3')",
                             attrName, path, fullName);
    }
    object = dynamic_cast<T*>(found);
    if (object)
        return nullptr;
    resolveFullName(fullName, path);
    return QLX_ERROR_OBJ(getFullName(),
                         "@qlxstr_CObject_findObjectByAttr_CastError Name attribute '%1' refers to object '%2' ('%3') "
                         "of incompatible type.",
                         attrName, path, fullName);
}

template <class T>
CErrorChain* CObject::findObjectChecked(T*& object, const CFlexString& path)
{
    CObject* found = findObject(path);
    CFlexString fullName;
    if (!found) {
        resolveFullName(fullName, path);
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_findObjectChecked_FindError Unable to find object '%1' ('%2')",
                             path, fullName);
    }
    object = dynamic_cast<T*>(found);
    if (object)
        return nullptr;
    resolveFullName(fullName, path);
    return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_findObjectChecked_CastError Incompatible type of object '%1' ('%2')",
                         path, fullName);
}

} // namespace qlx
