// CStyle ("ui:style"): turns the global look switches into the drawing parameters the data set's
// frames, meters, panels and overlays refer to. Three switches are palette colours that count as on
// while their brightness is above 0 ("FlatPanels", "LargerPanelBorder", "MeterInnerBorder" under
// "ui.palette"), three are its own attributes ("ui-shadows", "ui-spotlight", "ui-textures").
// Every recompute sets all fourteen derived attributes on the style and redraws every open window.
// Holds only references; user-interface thread only.
#pragma once

#include "Core/Objects/CObject.h"
#include "Core/Objects/CTarget.h"

namespace qlx {

class CDynamicPalette;
class CWindowSharedData;

class CStyle : public CObject {
public:
    CStyle() = default;

    static void registerHandlers(CClassEventTable& table);

    // Subscribes to the palette's "dynamic-palette-updated"; does not recompute.
    [[nodiscard]] CErrorChain* init() override;

    // Each handler recomputes.
    [[nodiscard]] virtual CErrorChain* attrUiFlatPanels(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrUiShadows(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrUiSpotlight(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrUiTextures(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onPaletteUpdated();

    [[nodiscard]] CErrorChain* update();

private:
    // A switch colour is on while its brightness is above 0; absentValue when it is missing.
    bool isSwitchOn(CTarget<CObject*>& color, bool absentValue);

    CTarget<CObject*> mFlatPanels;
    CTarget<CObject*> mLargerPanelBorder;
    CTarget<CObject*> mMeterInnerBorder;
    CTarget<CDynamicPalette*> mPalette;
    CTarget<CWindowSharedData*> mWindowSharedData;
};

} // namespace qlx
