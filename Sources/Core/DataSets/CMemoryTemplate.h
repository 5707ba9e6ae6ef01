// Run-time templates and object trees described in code: an element with attribute assignments and
// child elements, laid out as a compiled data set's element is, and built by the same steps.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Objects/CObjectTemplate.h"
#include "Core/Memory/COwnedArray.h"

namespace qlx {

class CMemoryTemplate;
struct CMemoryChild;

// One element: attribute assignments in stored order, then children in stored order. Owns its
// children and their templates. Built on one thread, then only read.
class CMemoryElement : public CPooled {
public:
    CMemoryElement();
    ~CMemoryElement();
    CMemoryElement(const CMemoryElement&) = delete;
    CMemoryElement& operator=(const CMemoryElement&) = delete;

    // Description
    // An assignment; values that are empty or exactly "false" are stored but never set, as in a
    // data set.
    void addAttribute(const CFlexString& name, const CFlexString& value);
    // A child element made by tag (creator registry only, as the data-set builder does).
    CMemoryElement& addChild(const CFlexString& tag, const CFlexString& name);
    // A run-time template defined here: a child named name whose objects get the tag.
    CMemoryTemplate& addTemplate(const CFlexString& name, const CFlexString& tag);

    // Building, as a data set's element: the attributes, init, postInit, the children (each loaded
    // the same way), initChilds and the loaded state. A child whose load fails is destroyed; the
    // error gains a location line per object on the way up.
    [[nodiscard]] CErrorChain* load(CObject& target) const;
    [[nodiscard]] CErrorChain* applyAttributes(CObject& target) const;
    [[nodiscard]] CErrorChain* buildChildren(CObject& target) const;

private:
    struct Assignment : CPooled {
        CFlexString name;
        CFlexString value;
    };
    COwnedArray<Assignment> mAssignments;
    COwnedArray<CMemoryChild> mChildren;
};

// A run-time template built in code: the tag of its objects and its body element.
class CMemoryTemplate : public CObjectTemplate {
public:
    explicit CMemoryTemplate(const CFlexString& tag) : mTag(tag) {}

    CMemoryElement& body() { return mBody; }

    const CFlexString& getTag() const override { return mTag; }
    [[nodiscard]] CErrorChain* applyAttributes(CObject& target) const override;
    [[nodiscard]] CErrorChain* buildChildren(CObject& target) const override;

private:
    ~CMemoryTemplate() override = default; // through releaseReference only

    CFlexString mTag;
    CMemoryElement mBody;
};

} // namespace qlx
