// CSelectorScale ("ui:selector-scale"): lets the user pick the visual scale of the whole interface
// from a drop-down list of percentages ("80%;0.8" ...). Shows the current scale as the title of the
// drop-down button found by "dropdown-button-path" and highlights its entry; a pick stores the new
// scale in whichever setting is in force (absolute, or relative to the screen resolution) and makes
// every open window recompute its scale. Draws nothing; the scale itself lives in application data.
// User-interface thread only.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Views/CView.h"

namespace qlx {

class CButton;
class CSharedAttribute;

class CSelectorScale : public CView {
public:
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    // Binds the button and the two stores, then shows the title.
    [[nodiscard]] CErrorChain* initChilds() override;

    [[nodiscard]] virtual CErrorChain* attrScale(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrScale2(CAttrValue& value);
    // Which setting is in force; the current value is applied again.
    [[nodiscard]] virtual CErrorChain* attrScaleUsesr(CAttrValue& value);
    // "text": the picked item, title ";" value.
    [[nodiscard]] virtual CErrorChain* onSelectScale(CAttrMap& parameters);

    // The button's title from the current value, and its "selected-item" from the matching entry.
    [[nodiscard]] CErrorChain* refreshTitle();
    // Stores x (four decimals) in the setting in force; the windows store their positions before
    // and recompute their scale after, unless the root fixes the scale ("VisualScale").
    [[nodiscard]] CErrorChain* applyScale(double x);

private:
    double getCurrentValue() const { return getAttrDouble(mIsUsingScreenResolution ? "scale2" : "scale"); }
    // "update-window-scale" with the mode on every open window that is not closing.
    [[nodiscard]] CErrorChain* updateWindowScales(int32_t mode);

    CTarget<CButton*> mDropdownButton;
    CTarget<CSharedAttribute*> mAbsoluteStore;
    CTarget<CSharedAttribute*> mRelativeStore;
    bool mIsUsingScreenResolution = false;
};

} // namespace qlx
