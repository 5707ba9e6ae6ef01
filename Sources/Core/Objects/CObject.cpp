/*
 * Builds, names, searches and takes down trees of objects. addChild makes an object through the
 * creator registry, names it uniquely under its parent and links it in; init, postInit and
 * initChilds then move its load state on. Path searches run over the name index, so that index,
 * the child list and the "full-name" attribute have to change together, as addChild and
 * removeChild do it. Template definitions are children with node data, found by short name from an
 * object upwards and in the shared object last.
 */
#include "Core/Objects/CObject.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObjectTemplate.h"
#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Text/NumberText.h"

#include <cassert>
#include <cstdint>
#include <string>

namespace qlx {
namespace {

// Held by address, not owned. Besides serving "shared::" paths and the last step of findTemplate,
// its presence decides in initChilds whether an object ends read-only.
CObject* gSharedObject = nullptr;

constexpr char kNumberMark = '#';
constexpr char kSeparator = '.';
constexpr char kParentMark = '^';
constexpr char kRootMark = '/';
constexpr char kSharedPrefix[] = "shared::";
// sizeof counts the closing NUL too, so 9 - 1 gives the 8 characters a path start skips.
constexpr int kSharedPrefixLength = sizeof(kSharedPrefix) - 1;

// A requested child name split into its base name and number ("row#2": "row", 2; "row": "row", 0).
struct CChildName {
    explicit CChildName(const CFlexString& name)
    {
        const int mark = name.findChar(kNumberMark);
        if (mark < 0) {
            base = name;
            return;
        }
        base = name.substring(0, mark);
        // A failed parse may have left something in number, so it goes back to 0: "row#x" asks for
        // the same name as "row".
        if (!parseChildNumber(name.substring(mark + 1), number))
            number = 0;
    }

    CFlexString base;
    int32_t number = 0;
};

// The short name of a named child: the base name, then "#" and the number unless it is 0.
CFlexString shortNameOf(const CFlexString& base, int32_t number)
{
    CFlexString shortName = base;
    // Number 0 is left out, so a child requested as "row#0" is called "row", and CChildName reads
    // that back as 0 when the name is unregistered.
    if (number != 0) {
        shortName.appendChar(kNumberMark);
        shortName.append(formatInt(number));
    }
    return shortName;
}

// prefix, ".", rest; without the "." when prefix is empty (a root's full name), so that the result
// has the form of a full name.
CFlexString joinFullName(const CFlexString& prefix, const CFlexString& rest)
{
    if (prefix.isEmpty())
        return rest;
    CFlexString joined = prefix;
    joined.appendChar(kSeparator);
    joined.append(rest);
    return joined;
}

void logPlainObject(const CFlexString& name, const CFlexString& tag, const CFlexString& parentFullName)
{
    std::string line = std::string(datafault::kPlainObject) + " '" + name.toLowBytes() + "' (tag '" + tag.toLowBytes() + "')";
    if (!parentFullName.isEmpty())
        line += " // " + parentFullName.toLowBytes();
    writeDebugLog(line.c_str());
}

// Tags of data-set elements that are no objects of a class ("template", "content").
bool isStructuralTag(const CFlexString& tag)
{
    return tag == "template" || tag == "content";
}

// The next number for a base name whose requested number is taken: one above the largest, and
// past the numbers taken after a wrap at the top of the range.
int32_t nextFreeNumber(CTreeMap<int32_t, CObject*>& numbers)
{
    // The map must not be empty, as its root is read unchecked; nameChild calls this only after
    // finding the requested number in it. With 0 and 5 taken the result is 6: gaps are not filled.
    auto* largest = numbers.root();
    while (largest->right)
        largest = largest->right;
    int32_t next = largest->key == INT32_MAX ? INT32_MIN : largest->key + 1;
    while (numbers.find(next))
        ++next;
    return next;
}

} // namespace

// number is written even when the text is no valid number, so callers must go by the result before
// using it.
bool parseChildNumber(const CFlexString& text, int32_t& number)
{
    bool isValid = false;
    number = text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
    return isValid;
}

// --- Node and lifecycle ---

CObject::CObject() = default;

// Gives back the node data reference only. Children and the parent's links are the work of
// destroyObject, which has to run its steps before the delete.
CObject::~CObject()
{
    if (mNodeData)
        mNodeData->releaseReference();
}

CErrorChain* CObject::init()
{
    // The template's attributes go on before the object's own pending ones. An error in either
    // returns before the state becomes initialised.
    if (mTemplate)
        if (CErrorChain* error = mTemplate->mNodeData->applyAttributes(*this))
            return QLX_PASS_OBJ(error, getFullName());
    if (mPendingAttributes && !mReadOnly)
        for (auto& entry : *mPendingAttributes)
            if (CErrorChain* error = applyPendingAttribute(entry.key, entry.value))
                return QLX_PASS_OBJ(error, getFullName());
    mLoadState = kStateInitialised;
    return nullptr;
}

CErrorChain* CObject::postInit()
{
    if (CErrorChain* error = runQueuedAttrHandlers())
        return QLX_PASS_OBJ(error, getFullName());
    // The state moves on before the template's children are built, so an error from buildChildren
    // leaves the object already marked post-initialised.
    mLoadState = kStatePostInitialised;
    if (mTemplate)
        if (CErrorChain* error = mTemplate->mNodeData->buildChildren(*this))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Once an object ends read-only here, addChild refuses it further children, so a stand-alone tree
// must have them added before this call.
CErrorChain* CObject::initChilds()
{
    mLoadState = kStateChildrenInitialised;
    // The shared object exists before any tree of the program is built, so only a tree completed
    // without one (a stand-alone tree) ends read-only.
    mReadOnly = gSharedObject == nullptr;
    return nullptr;
}

// addChild calls this last, when the child has its final name and its place in the list. An error
// makes addChild fail but does not unlink the child.
CErrorChain* CObject::onChildAdded(CObject& child)
{
    return nullptr;
}

// destroyObject calls this before it touches the children, so the object still has its parent, its
// name and its subtree here.
void CObject::release()
{
    releaseSubscriptions();
    releaseAttrBindings();
}

void CObject::detach()
{
    if (mParent)
        mParent->removeChild(*this);
}

CErrorChain* CObject::onReleaseChildBridged(CAttrMap& parameters)
{
    // A full name is read from the root, so the sender is found wherever it sits in this tree. A
    // name that no longer resolves gives null, and the event is then ignored.
    CObject* object = findObject(parameters.valueFor("sender").getText());
    // Only a descendant: destroying this object or an ancestor here would pull the tree away under
    // the running handler.
    for (CObject* above = object ? object->mParent : nullptr; above; above = above->mParent)
        if (above == this) {
            destroyObject(object);
            break;
        }
    return nullptr;
}

CObject* CObject::create()
{
    return new CObject;
}

void CObject::registerHandlers(CClassEventTable& table)
{
    table.addEvent<&CObject::onReleaseChildBridged>("release-child-bridged");
}

// --- Trees ---

void CObject::makeRoot(CObject& object)
{
    // addChild copies mRoot down to each new child, so this must run before children are added.
    // The id -1 lies outside the ids a listener registry hands out, which start at 0.
    object.mRoot = &object;
    object.mParent = nullptr;
    object.mClassTable = &CCreatorRegistry::global().baseTable();
    object.mPendingAttributes = nullptr;
    object.mTemplate = nullptr;
    object.mObjectId = -1;
}

void CObject::destroyObject(CObject* object)
{
    if (!object)
        return;
    // Release runs from the top down, deletion from the bottom up. For a with children b and c:
    // release a, release and delete c, release and delete b, then delete a. The parent must
    // outlive its children because their detaching edits its list and name index.
    object->release();
    // A copy: each child takes itself out of the original while it detaches.
    const CInlineArray<CObject*> children(object->mChildren);
    for (int index = children.count() - 1; index >= 0; --index)
        destroyObject(children[index]);
    // Has to come before the delete: the parent reads the object's full name and node data to find
    // the entries to drop.
    object->detach();
    delete object;
}

CObject* CObject::getSharedObject()
{
    return gSharedObject;
}

void CObject::setSharedObject(CObject* sharedObject)
{
    gSharedObject = sharedObject;
}

// --- Building ---

CErrorChain* CObject::addChild(CObject*& child, const CFlexString& tag, const CFlexString& name, bool useTemplates)
{
    // Fails before child is written, so the caller's pointer keeps its old value.
    if (mReadOnly)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CObject_addChild_ReadOnly Error adding child to read-only object.");

    // A template is looked for before a creator, and its own tag then picks the class. If
    // "big-button" names a template with the tag "button", the object is made by the creator of
    // "button" and its mTag becomes "button"; without such a creator mTag stays "big-button".
    CObject* templateObject = useTemplates ? findTemplate(tag) : nullptr;
    const CFlexString& creatorTag = templateObject ? templateObject->mNodeData->getTag() : tag;
    const CCreatorRegistry& registry = CCreatorRegistry::global();
    const CCreatorRegistry::Creator* creator = registry.find(creatorTag);
    CObject* made;
    if (creator) {
        made = creator->create();
        made->mClassTable = creator->table;
    } else {
        // An unknown tag still yields an object, so the tree keeps its shape and paths through
        // this name go on working.
        made = new CObject;
        made->mClassTable = &registry.baseTable();
        if (!isStructuralTag(creatorTag))
            logPlainObject(name, creatorTag, getFullName());
    }
    made->mParent = this;
    made->mRoot = mRoot;
    made->mTag = templateObject && creator ? creatorTag : tag;
    made->mTemplate = templateObject;
    made->mPendingAttributes = nullptr;
    // Handed out before onChildAdded can fail, so after that error the caller still holds the
    // object, which remains in the tree.
    child = made;

    nameChild(*made, name);
    made->joinListenerRegistry(*this);
    mChildren.append(made);
    if (CErrorChain* error = onChildAdded(*made))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// A taken name is never an error, the child just gets another number. Under "main" with "row"
// present, a second "row" becomes "main.row#1"; with "row" and "row#5" present it becomes
// "main.row#6". Under a root with an empty name the result is just "row#1".
void CObject::nameChild(CObject& child, const CFlexString& name)
{
    CChildName childName(name);
    NumberIndex& numbers = mNameIndex.findOrInsert(childName.base)->value;
    if (numbers.find(childName.number))
        childName.number = nextFreeNumber(numbers);
    numbers.findOrInsert(childName.number)->value = &child;
    child.mAttributes.valueFor("full-name").setText(
        joinFullName(getFullName(), shortNameOf(childName.base, childName.number)));
}

// Unlinks the child without deleting it or clearing its mParent. The name must still be the one
// nameChild gave, as the index and template entries are found through it.
void CObject::removeChild(CObject& child)
{
    const int index = mChildren.indexOf(&child);
    if (index >= 0)
        mChildren.removeAt(index);
    unregisterChildName(child);
    if (child.mNodeData) {
        CFlexString shortName;
        child.getShortName(shortName);
        auto* entry = mTemplateMap.find(shortName);
        // enterTemplate overwrites by name, so the entry is dropped only while it still points at
        // this child.
        if (entry && entry->value == &child)
            mTemplateMap.erase(entry);
    }
}

// Undoes nameChild by reading the key back out of the full name: "main.row#2" gives "row#2", then
// base "row" and number 2.
void CObject::unregisterChildName(CObject& child)
{
    CFlexString shortName;
    child.getShortName(shortName);
    const CChildName childName(shortName);
    auto* baseEntry = mNameIndex.find(childName.base);
    if (!baseEntry)
        return;
    NumberIndex& numbers = baseEntry->value;
    // Only the child's own entry: a stale name must not unlist a sibling that took the number since.
    auto* numberEntry = numbers.find(childName.number);
    if (!numberEntry || numberEntry->value != &child)
        return;
    numbers.erase(numberEntry);
    // Freed numbers are not remembered: once the last "row" is gone, the next one is called plain
    // "row" again.
    if (numbers.isEmpty())
        mNameIndex.erase(baseEntry);
}

// Takes over the caller's reference without raising the count; the destructor or the next call
// gives it back.
void CObject::setNodeData(CObjectTemplate* ownedTemplate)
{
    if (mNodeData)
        mNodeData->releaseReference();
    mNodeData = ownedTemplate;
}

// The key is the short name after numbering, so a second definition named "item" under the same
// parent is entered as "item#1" and leaves the first in place.
void CObject::enterTemplate(CObject& definition)
{
    assert(definition.mNodeData && "only a template definition enters a template map");
    CFlexString shortName;
    definition.getShortName(shortName);
    mTemplateMap.findOrInsert(shortName)->value = &definition;
}

// Takes over ownedTemplate whether it succeeds or fails. Until setNodeData has run it must be
// released by hand; afterwards destroying the definition releases it.
CErrorChain* CObject::addTemplate(const CFlexString& name, CObjectTemplate* ownedTemplate)
{
    CObject* definition = nullptr;
    if (CErrorChain* error = addChild(definition, "template", name, false)) {
        ownedTemplate->releaseReference();
        return QLX_PASS_OBJ(error, getFullName());
    }
    definition->setNodeData(ownedTemplate);
    // A definition is never initialised: its attributes and children wait for the objects made
    // from it.
    CErrorChain* error = definition->postInit();
    if (!error)
        error = definition->initChilds();
    if (error) {
        destroyObject(definition);
        return QLX_PASS_OBJ(error, getFullName());
    }
    definition->markLoaded();
    // Entered last, so that findTemplate does not meet a definition whose loading failed.
    enterTemplate(*definition);
    return nullptr;
}

// --- Names and paths ---

const CFlexString& CObject::getFullName() const
{
    // An object without the attribute, such as an unnamed root, has the empty name, which
    // joinFullName and isDescendantOf take for the top of the tree.
    auto* entry = mAttributes.find("full-name");
    return entry ? entry->value.getText() : getEmptyString();
}

void CObject::getShortName(CFlexString& shortName) const
{
    const CFlexString& fullName = getFullName();
    const int separator = fullName.findLast(kSeparator);
    shortName = separator < 0 ? fullName : fullName.substring(separator + 1);
}

// Reads three forms. With the numbers 0, 2 and 5 under "row", "row" gives 0, "row#" gives 5,
// "row#2" gives 2 and "row#3" gives null. Plain "row" means the lowest number present, so once 0
// is removed it finds 2.
CObject* CObject::findChild(const CFlexString& name) const
{
    const int mark = name.findChar(kNumberMark);
    const auto* baseEntry = mNameIndex.find(mark < 0 ? name : name.substring(0, mark));
    if (!baseEntry || baseEntry->value.isEmpty())
        return nullptr;
    const NumberIndex& numbers = baseEntry->value;
    if (mark < 0)
        return numbers.first()->value;
    if (mark == name.length() - 1) {
        auto* highest = numbers.root();
        while (highest->right)
            highest = highest->right;
        return highest->value;
    }
    int32_t number = 0;
    if (!parseChildNumber(name.substring(mark + 1), number))
        return nullptr;
    const auto* numberEntry = numbers.find(number);
    return numberEntry ? numberEntry->value : nullptr;
}

namespace {

// The object a non-empty path starts from: this object for "." and "^", the shared tree for
// "shared::", else the root (a leading "/" consumed); position receives the index of the first
// unit after that start. Null when there is no such object.
const CObject* findPathStart(const CObject& self, const CFlexString& path, int& position)
{
    const unsigned first = path.unitAt(0);
    position = 0;
    // position stays at 0 so that the caller's loop handles the mark itself: "^" climbs, "."
    // closes an empty segment.
    if (first == kSeparator || first == kParentMark)
        return &self;
    if (path.startsWith(kSharedPrefix)) {
        position = kSharedPrefixLength;
        return gSharedObject;
    }
    position = first == kRootMark ? 1 : 0;
    return self.getRoot();
}

} // namespace

// Walks the path one unit at a time. For "^.row#2" the "^" moves to the parent, the "." closes an
// empty segment, which is skipped, and the NUL at index 7 closes "row#2", looked up with
// findChild. "^^" climbs twice; climbing above the root or missing a child gives null.
CObject* CObject::findObject(const CFlexString& path) const
{
    if (path.isEmpty())
        return nullptr;
    int position;
    const CObject* current = findPathStart(*this, path, position);
    if (!current)
        return nullptr;

    int segmentStart = position;
    for (int index = position; index <= path.length(); ++index) {
        const unsigned unit = path.unitAt(index); // the NUL at the end closes the last segment
        if (unit == kParentMark) {
            current = current->mParent;
            if (!current)
                return nullptr;
            segmentStart = index + 1;
        } else if (unit == kSeparator || unit == 0) {
            if (index > segmentStart) {
                current = current->findChild(path.substring(segmentStart, index - segmentStart));
                if (!current)
                    return nullptr;
            }
            segmentStart = index + 1;
        }
    }
    return const_cast<CObject*>(current);
}

// Unlike findObject this also names objects that do not exist yet. From "main.a" the path "^.b"
// gives "main.b" whether or not there is a b. The result is empty for an empty path, a missing
// shared object or a climb above the root.
void CObject::resolveFullName(CFlexString& fullName, const CFlexString& path) const
{
    // Emptied before path is read, so the two must not be the same string.
    fullName = CFlexString();
    if (path.isEmpty())
        return;
    int position;
    const CObject* current = findPathStart(*this, path, position);
    if (!current)
        return;

    const int length = path.length();
    int segmentStart = position;
    for (int index = position; index < length; ++index) {
        const unsigned unit = path.unitAt(index);
        if (unit == kRootMark) {
            current = mRoot;
            segmentStart = index + 1;
        } else if (unit == kParentMark) {
            current = current->mParent;
            if (!current)
                return;
            if (index == length - 1) {
                fullName = current->getFullName();
                return;
            }
            segmentStart = index + 1;
        } else if (unit == kSeparator) {
            if (index > segmentStart) {
                const CObject* child = current->findChild(path.substring(segmentStart, index - segmentStart));
                if (!child) {
                    // From the first missing child on, the rest of the path is appended as it
                    // stands, without reading further marks in it.
                    fullName = joinFullName(current->getFullName(), path.substring(segmentStart));
                    return;
                }
                current = child;
            }
            segmentStart = index + 1;
        }
    }
    // A path that ends in "." (an empty last segment) names the object reached, as findObject
    // reads it.
    if (segmentStart >= length) {
        fullName = current->getFullName();
        return;
    }
    const CFlexString segment = path.substring(segmentStart);
    const CObject* child = current->findChild(segment);
    // A found child answers with its real name, so "row#" can come back as "main.row#5"; a missing
    // one keeps the text of the segment.
    fullName = child ? child->getFullName() : joinFullName(current->getFullName(), segment);
}

// Compares texts and does not walk the tree, so the named object need not exist. The empty name
// stands for the root and matches every object, the root included.
bool CObject::isDescendantOf(const CFlexString& fullName) const
{
    if (fullName.isEmpty())
        return true;
    const CFlexString& ownName = getFullName();
    const int length = fullName.length();
    // The separator must follow directly, so "main2.row" does not count as lying below "main". An
    // object is not its own descendant, as equal lengths fail here.
    if (ownName.length() <= length || ownName.unitAt(length) != kSeparator)
        return false;
    for (int index = 0; index < length; ++index)
        if (ownName.unitAt(index) != fullName.unitAt(index))
            return false;
    return true;
}

bool CObject::isSelfOrDescendantOf(const CFlexString& fullName) const
{
    return getFullName() == fullName || isDescendantOf(fullName);
}

// The nearest definition wins: this object's own map, then each ancestor's, then that of the
// shared object itself. addChild asks the future parent, so a definition there hides one of the
// same name further up.
CObject* CObject::findTemplate(const CFlexString& templateName) const
{
    for (const CObject* holder = this; holder; holder = holder->mParent)
        if (const auto* entry = holder->mTemplateMap.find(templateName))
            return entry->value;
    if (gSharedObject)
        if (const auto* entry = gSharedObject->mTemplateMap.find(templateName))
            return entry->value;
    return nullptr;
}

} // namespace qlx
