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

class CDynamicColor;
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
    // absentValue when the switch colour is missing.
    static bool isSwitchOn(CTarget<CDynamicColor*>& color, bool absentValue);

    CTarget<CDynamicColor*> mFlatPanels;
    CTarget<CDynamicColor*> mLargerPanelBorder;
    CTarget<CDynamicColor*> mMeterInnerBorder;
    CTarget<CDynamicPalette*> mPalette;
    CTarget<CWindowSharedData*> mWindowSharedData;
};

} // namespace qlx
