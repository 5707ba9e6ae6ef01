// CAttrDoubler ("core:attr-doubler"): copies its attribute "value", each time it is set, into the
// attribute named by "attr" of every object that "target" names (paths separated by blanks); a
// data set passes a bound value on this way to objects that cannot bind it themselves.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Objects/CObject.h"

namespace qlx {

// Runs on the thread of its tree. The targets are found once, at init, and must outlive the
// doubler (they are its ancestors or siblings in the data sets).
class CAttrDoubler : public CObject {
public:
    static void registerHandlers(CClassEventTable& table);

    // Finds the targets; fails when "target" names none, or at the first path that finds nothing.
    [[nodiscard]] CErrorChain* init() override;
    // "value": sets its text on each target in order, as literal text: it was expanded once when
    // it was set here, and a copy is not expanded again. The first error stops the copy. Copies
    // nothing until init has succeeded.
    [[nodiscard]] virtual CErrorChain* attrValue(CAttrValue& value);

    const CInlineArray<CObject*>& getTargets() const { return mTargets; }

private:
    CInlineArray<CObject*> mTargets; // not owned, in the order named
    bool mIsReady = false;           // init succeeded
};

} // namespace qlx
