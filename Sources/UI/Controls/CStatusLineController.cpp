/*
 * Runs the frame's own handling of the pointer's entry first, then flips the placement attribute;
 * whatever value other than "bottom" it held becomes "bottom".
 */
#include "UI/Controls/CStatusLineController.h"

namespace qlx {

CErrorChain* CStatusLineController::onMouseEnter()
{
    if (CErrorChain* error = CFrame::onMouseEnter())
        return QLX_PASS_OBJ(error, getFullName());
    const bool isAtBottom = getAttrString("placement") == CFlexString("bottom");
    if (CErrorChain* error = setAttrText("placement", isAtBottom ? "top" : "bottom", true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
