// The part of a view that its layout area reports to: every view implements it as the second base of
// its placement part. Called by the layout pass on the user-interface thread.
#pragma once

#include "Core/CCheckedObject.h"
#include "Core/CErrorChain.h"
#include "Core/CFlexString.h"
#include "UI/Layout/CAreaRect.h"

namespace qlx {

class CViewAreaUpdateHandler : public CCheckedObject {
public:
    // The area's total rectangle (the whole view, for a scrollable view its scrolled content) or clip
    // rectangle (its visible part) changed, or a report was forced. The default writes a debug line
    // when isDebug is set.
    [[nodiscard]] virtual CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip);
    // The view measures its content and sets its compact size; the default does nothing.
    [[nodiscard]] virtual CErrorChain* updateCompactSize();

    bool mIsDebug = false;   // the view's "debug" attribute
    CFlexString mViewName;   // the view's full name
};

} // namespace qlx
