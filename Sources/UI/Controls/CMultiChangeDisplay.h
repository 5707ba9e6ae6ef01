// CMultiChangeDisplay: the list a slider shows while it drags one UI parameter with Alt held: the
// value of that parameter in every group that changes together. Showing it switches the bound
// controller into multi-change mode. One item child of ".items" per group, made from the run-time
// template "multichange-item-tag" and given "group-name" and "value"; the display centres itself
// over its anchor inside the window. Its own attributes, read at init: "element-index", "top-offset"
// (unscaled pixels), "anchor" and "ui-param-controller" (paths). No creator tag registers it.
// User-interface thread.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CTarget.h"
#include "UI/Views/CView.h"

namespace qlx {

class CUIParamController;

class CMultiChangeDisplay : public CView {
public:
    [[nodiscard]] CErrorChain* init() override;

    // Sets or unsets the state "show" and the controller's multi-change flag; nothing without a
    // controller or when already so.
    [[nodiscard]] CErrorChain* show(bool isOn);
    // Rebuilds the items and places the display; nothing while hidden or without an anchor.
    [[nodiscard]] CErrorChain* updateItems();
    // The group names and value texts of the "active-audio-groups" list's entries ("name;n", n
    // one-based; n not a number: the current group); both lists cleared first.
    [[nodiscard]] CErrorChain* collectItems(COwnedArray<CFlexString>& names, COwnedArray<CFlexString>& values);

    bool isShown() const { return mIsShown; }

private:
    void placeOverAnchor(const CView& anchor);

    int32_t mElementIndex = 0;
    bool mIsShown = false;
    double mTopOffset = 0; // unscaled pixels
    CTarget<CView*> mAnchor;
    CTarget<CUIParamController*> mController;
};

} // namespace qlx
