// CGlobalSettings ("ui:global-settings"): the user-interface settings that apply to every window,
// turned into ready-to-use numbers. The data set binds each attribute to the stored setting of
// the same name under "ui.global-data"; controls reach the one object "ui.global-settings"
// through a CTarget and read its members. User-interface thread only.
#pragma once

#include "Core/Objects/CObject.h"

#include <cstdint>

namespace qlx {

class CGlobalSettings : public CObject {
public:
    CGlobalSettings() = default;

    static void registerHandlers(CClassEventTable& table);

    // The handlers convert the value; an unconvertible one counts as false, 0 or precision 0.
    [[nodiscard]] virtual CErrorChain* attrDragPrecision(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrFramesPerSecond(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsCurveDragAddsPoints(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsMouseWheelOnLists(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrMouseWheelPrecision(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrRadialKnobMode(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrShiftKeyPrecision(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrShowKnobLabels(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrShowPresetSelector(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrShowVirtualKeyboard(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTabletMode(CAttrValue& value);

    // Change per pixel of a drag, per wheel step, and the factor while Shift is held: a higher
    // precision gives a smaller change.
    double mDragFactor = 0;
    std::int32_t mFramesPerSecond = 0;
    bool mCurveDragAddsPoints = true;
    bool mMouseWheelOnLists = false;
    double mWheelFactor = 0;
    bool mRadialKnobMode = false;
    double mShiftFactor = 0;
    bool mShowKnobLabels = true;
    bool mShowPresetSelector = false;
    bool mShowVirtualKeyboard = true;
    bool mTabletMode = false;
};

} // namespace qlx
