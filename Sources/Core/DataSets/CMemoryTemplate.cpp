/*
 * Stores a tree of elements and replays it onto live objects. The description is filled through
 * addAttribute, addChild and addTemplate; load then walks it recursively, setting attributes
 * before init and building children between postInit and initChilds. A CMemoryTemplate exposes
 * only the attribute and child steps, so an object made from it runs them within its own init and
 * postInit.
 */
#include "Core/DataSets/CMemoryTemplate.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CObject.h"

namespace qlx {

// A child element, or (with a definition) a run-time template defined under its parent.
struct CMemoryChild : CPooled {
    CMemoryChild(const CFlexString& childTag, const CFlexString& childName) : tag(childTag), name(childName) {}
    ~CMemoryChild()
    {
        // Template-definition objects built from this child hold references of their own, so the
        // template can outlive the description.
        if (definition)
            definition->releaseReference();
    }
    CMemoryChild(const CMemoryChild&) = delete;
    CMemoryChild& operator=(const CMemoryChild&) = delete;

    CFlexString tag;
    CFlexString name;
    CMemoryElement element;
    CMemoryTemplate* definition = nullptr; // one reference
};

// Defined here because destroying mChildren needs the complete CMemoryChild, which the header only
// declares.
CMemoryElement::CMemoryElement() = default;
CMemoryElement::~CMemoryElement() = default;

void CMemoryElement::addAttribute(const CFlexString& name, const CFlexString& value)
{
    Assignment* assignment = mAssignments.addNew();
    assignment->name = name;
    assignment->value = value;
}

CMemoryElement& CMemoryElement::addChild(const CFlexString& tag, const CFlexString& name)
{
    // Children are held by pointer, so the returned reference stays good while more siblings are
    // added.
    return mChildren.addNew(tag, name)->element;
}

CMemoryTemplate& CMemoryElement::addTemplate(const CFlexString& name, const CFlexString& tag)
{
    // buildChildren recognises a template by its definition, not by this tag.
    CMemoryChild* child = mChildren.addNew("template", name);
    child->definition = new CMemoryTemplate(tag);
    return *child->definition;
}

// One location line per object: applyAttributes and buildChildren add the target's themselves.
CErrorChain* CMemoryElement::load(CObject& target) const
{
    if (CErrorChain* error = applyAttributes(target))
        return error;
    if (CErrorChain* error = target.init())
        return QLX_PASS_OBJ(error, target.getFullName());
    if (CErrorChain* error = target.postInit())
        return QLX_PASS_OBJ(error, target.getFullName());
    // A target that was itself made from a template got that template's children in postInit, so
    // this element's children come after them.
    if (CErrorChain* error = buildChildren(target))
        return error;
    if (CErrorChain* error = target.initChilds())
        return QLX_PASS_OBJ(error, target.getFullName());
    target.markLoaded();
    return nullptr;
}

CErrorChain* CMemoryElement::applyAttributes(CObject& target) const
{
    for (const Assignment* assignment : mAssignments) {
        // Data sets leave these out (most of their assignments are such defaults); so do we, so
        // that a template built here behaves as the same template read from a data set.
        if (isDefaultAssignment(assignment->name, assignment->value))
            continue;
        if (CErrorChain* error = target.setAttrText(assignment->name, assignment->value, false))
            return QLX_PASS_OBJ(error, target.getFullName());
    }
    return nullptr;
}

CErrorChain* CMemoryElement::buildChildren(CObject& target) const
{
    for (const CMemoryChild* child : mChildren) {
        if (child->definition) {
            // addTemplate takes over one reference even when it fails, so the error path releases
            // nothing. The child keeps its own, which lets the same description be built many
            // times.
            child->definition->addReference();
            if (CErrorChain* error = target.addTemplate(child->name, child->definition))
                return QLX_PASS_OBJ(error, target.getFullName());
            continue;
        }
        CObject* object = nullptr;
        if (CErrorChain* error = target.addChild(object, child->tag, child->name, false))
            return QLX_PASS_OBJ(error, target.getFullName());
        // Only the failed child is destroyed here; siblings built before it stay linked and go
        // when the target is destroyed.
        if (CErrorChain* error = child->element.load(*object)) {
            CObject::destroyObject(object);
            return QLX_PASS_OBJ(error, target.getFullName());
        }
    }
    return nullptr;
}

// Doesn't call load on the body: init, postInit and initChilds belong to whoever creates the
// target, and would otherwise run twice.
CErrorChain* CMemoryTemplate::applyAttributes(CObject& target) const
{
    return mBody.applyAttributes(target);
}

CErrorChain* CMemoryTemplate::buildChildren(CObject& target) const
{
    return mBody.buildChildren(target);
}

} // namespace qlx
