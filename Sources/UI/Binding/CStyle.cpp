/*
 * Recomputes the derived look attributes whenever a switch attribute or the palette changes. Each
 * handler and the palette event end in update, which ignores what triggered it and reads all six
 * switches afresh, so the order in which switches change does not matter. It writes the derived
 * attributes first and invalidates the windows last, so that the redraw works with the new values.
 */
#include "UI/Binding/CStyle.h"

#include "Core/Objects/CClassEventTable.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowSharedData.h"

namespace qlx {

void CStyle::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CStyle::attrUiFlatPanels>("ui-flat-panels");
    table.addAttr<&CStyle::attrUiShadows>("ui-shadows");
    table.addAttr<&CStyle::attrUiSpotlight>("ui-spotlight");
    table.addAttr<&CStyle::attrUiTextures>("ui-textures");
    table.addEvent<&CStyle::onPaletteUpdated>("palette-updated");
}

CErrorChain* CStyle::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mPalette.init(*this, "ui.palette", "", nullptr, "");
    mPalette.setRequired(true);
    // Ties the palette's event to this object's "palette-updated", which registerHandlers maps to
    // onPaletteUpdated. The three switch colours therefore need no links of their own.
    mPalette.addEventLink("dynamic-palette-updated", "palette-updated");
    mFlatPanels.init(*this, "ui.palette.FlatPanels", "", nullptr, "");
    mLargerPanelBorder.init(*this, "ui.palette.LargerPanelBorder", "", nullptr, "");
    mMeterInnerBorder.init(*this, "ui.palette.MeterInnerBorder", "", nullptr, "");
    mWindowSharedData.init(*this, "ui.window-shared-data", "", nullptr, "");
    mWindowSharedData.setRequired(true);
    return nullptr;
}

// The value is not used: update takes flatness from the brightness of the "FlatPanels" colour, so
// setting this attribute only triggers a recompute.
CErrorChain* CStyle::attrUiFlatPanels(CAttrValue&)
{
    if (CErrorChain* error = update())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CStyle::attrUiShadows(CAttrValue&)
{
    if (CErrorChain* error = update())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CStyle::attrUiSpotlight(CAttrValue&)
{
    if (CErrorChain* error = update())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CStyle::attrUiTextures(CAttrValue&)
{
    if (CErrorChain* error = update())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CStyle::onPaletteUpdated()
{
    if (CErrorChain* error = update())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

bool CStyle::isSwitchOn(CTarget<CObject*>& color, bool absentValue)
{
    CObject* object = color.resolve();
    return object ? object->getAttrDouble("brightness") > 0 : absentValue;
}

CErrorChain* CStyle::update()
{
    // The fallbacks differ: a palette without "FlatPanels" counts as flat, while a missing border
    // colour leaves its switch off.
    const bool flat = isSwitchOn(mFlatPanels, true);
    const bool larger = isSwitchOn(mLargerPanelBorder, false);
    const bool meter = isSwitchOn(mMeterInnerBorder, false);
    const bool shadows = getAttrBool("ui-shadows");
    const bool spotlight = getAttrBool("ui-spotlight");
    const bool textures = getAttrBool("ui-textures");

    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"title-frame-spread", larger ? "0" : "1"},
        {"title-frame-caption-border", larger ? "B3" : "B5.5"},
        {"title-frame-spread-overlays", larger ? "-2" : "-1"},
        {"meter-inner-border", meter ? "1" : "0"},
        {"meter-inner-border-spread", meter ? "3" : "2"},
        {"meter-inner-border-spread2", meter ? "5" : "4"},
    };
    // The first failure ends update: attributes already set keep their new values and no window is
    // redrawn.
    for (const auto& entry : texts)
        if (CErrorChain* error = setAttrText(entry.name, entry.text, true))
            return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrInt("is-global-light-hidden", spotlight ? 0 : 1, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrInt("is-shadow-hidden", shadows ? 0 : 1, true))
        return QLX_PASS_OBJ(error, getFullName());
    const struct {
        const char* name;
        double value;
    } numbers[] = {
        {"overlay-gradient-opacity", (flat ? 0.0 : 1.0) * (spotlight ? 0.66 : 1.0)},
        {"scroller-shadow-opacity", shadows ? 0.33 : 0.0},
        {"overlay-texture-opacity", textures ? (flat ? 0.75 : 1.0) : (flat ? 0.0 : 0.33)},
        {"overlay-texture-opacity-bg", textures ? 1.0 : 0.0},
    };
    for (const auto& entry : numbers)
        if (CErrorChain* error = setAttrDouble(entry.name, entry.value, true))
            return QLX_PASS_OBJ(error, getFullName());
    // The condition groups as (textures || flat), so "RealisticPanel" is chosen only when both are
    // off. The gradient colour below looks at textures alone, so flat panels without textures pair
    // "Panel" with "RealisticPanelGradient".
    if (CErrorChain* error = setAttrText("panel-color", textures || flat ? "Panel" : "RealisticPanel", true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error =
            setAttrText("panel-gradient-color", textures ? "PanelGradient" : "RealisticPanelGradient", true))
        return QLX_PASS_OBJ(error, getFullName());

    CWindowSharedData* sharedData = mWindowSharedData.getChecked();
    // Without the shared window data the attributes are already in place; only the redraw is left
    // out, and that is not an error.
    if (!sharedData)
        return nullptr;
    // The list holds names, so each window is looked up again. A name that finds nothing, or a
    // window whose parent is not a CView, is passed over; the parent view is what gets
    // invalidated.
    for (const CFlexString* windowName : sharedData->getOpenWindows()) {
        CObject* window = findObject(*windowName);
        if (auto* rootView = window ? dynamic_cast<CView*>(window->getParent()) : nullptr)
            rootView->invalidate();
    }
    return nullptr;
}

} // namespace qlx
