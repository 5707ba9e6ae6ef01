// What a template-definition object holds: the tag of the objects made from it and the means to
// replay its element onto such an object. A compiled data set's template record implements it, and
// so does CMemoryTemplate for templates built in code.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CObject;

// Counted: every template-definition object made from it holds one reference, and so does whoever
// keeps it for later definitions (a template nested in another's body is given to each object
// built from the outer one). The count is not atomic: templates live on the thread of their trees.
class CObjectTemplate : public CCheckedObject, public CPooled {
public:
    CObjectTemplate() = default;
    CObjectTemplate(const CObjectTemplate&) = delete;
    CObjectTemplate& operator=(const CObjectTemplate&) = delete;

    // A new template holds one reference, its creator's.
    void addReference() { ++mReferenceCount; }
    // Deletes the template with its last reference.
    void releaseReference()
    {
        if (--mReferenceCount == 0)
            delete this;
    }

    // The creator tag of the objects made from the template.
    virtual const CFlexString& getTag() const = 0;
    // Sets the template element's attributes on target, handlers only queued (target's init).
    [[nodiscard]] virtual CErrorChain* applyAttributes(CObject& target) const = 0;
    // Creates the template element's children under target, each with its whole lifecycle
    // (target's postInit).
    [[nodiscard]] virtual CErrorChain* buildChildren(CObject& target) const = 0;

private:
    int32_t mReferenceCount = 1;
};

} // namespace qlx
