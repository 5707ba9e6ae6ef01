// CObject: the node of every object tree (windows, views, controls, timers, parameters, services).
// A tree owns its nodes: a parent creates its children by creator tag or from run-time templates,
// names them uniquely among their siblings and destroys them with itself.
#pragma once

#include "Core/CAttrMap.h"
#include "Core/CAttrValue.h"
#include "Core/CBlockPool.h"
#include "Core/CCheckedObject.h"
#include "Core/CErrorChain.h"
#include "Core/CFlexString.h"
#include "Core/CInlineArray.h"
#include "Core/CObjectTemplate.h"
#include "Core/CTreeMap.h"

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
    // (public part: getters, setters, handler runs, bindings)
    // --- end of attributes ---

private:
    // Children of one base name by number.
    using NumberIndex = CTreeMap<int32_t, CObject*>;

    void linkChild(CObject& child, const CObject* templateObject, const CFlexString& tag);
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
    // Events (own bridge, bridge thread, subscriptions, the tree's listener registry) join here.

    // --- Attributes ---
    // (private part: pending handler queue, attribute bindings and binding sources)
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
