/*
 * Receives the user-interface settings as attribute values and stores them as plain members that
 * controls read directly. Registration ties each attribute name to a handler, and a handler only
 * converts and stores, so the attributes can arrive in any order. Most are kept as converted,
 * while the three precisions become exponential factors through one shared helper. No handler
 * reports an error.
 */
#include "UI/Binding/CGlobalSettings.h"

#include "Core/Objects/CClassEventTable.h"

#include <cmath>

namespace qlx {

namespace {

// from * ratio^v for a precision v, as exp(ln from + v ln ratio).
double precisionFactor(const CAttrValue& value, double from, double ratio)
{
    // Interpolating on logarithms makes equal steps of precision change the factor by equal
    // ratios. For 0.05 and 0.02 a precision of 0.5 gives about 0.0071, not the arithmetic middle.
    // Both constants must be positive, and a precision outside 0 to 1 is not clamped but
    // extrapolated.
    return std::exp(std::log(from) + value.getDouble() * std::log(ratio));
}

} // namespace

void CGlobalSettings::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CGlobalSettings::attrDragPrecision>("drag-precision");
    table.addAttr<&CGlobalSettings::attrFramesPerSecond>("frames-per-second");
    table.addAttr<&CGlobalSettings::attrIsCurveDragAddsPoints>("is-curve-drag-adds-points");
    table.addAttr<&CGlobalSettings::attrIsMouseWheelOnLists>("is-mouse-wheel-on-lists");
    table.addAttr<&CGlobalSettings::attrMouseWheelPrecision>("mouse-wheel-precision");
    table.addAttr<&CGlobalSettings::attrRadialKnobMode>("radial-knob-mode");
    table.addAttr<&CGlobalSettings::attrShiftKeyPrecision>("shift-key-precision");
    table.addAttr<&CGlobalSettings::attrShowKnobLabels>("show-knob-labels");
    table.addAttr<&CGlobalSettings::attrShowPresetSelector>("show-preset-selector");
    table.addAttr<&CGlobalSettings::attrShowVirtualKeyboard>("show-virtual-keyboard");
    table.addAttr<&CGlobalSettings::attrTabletMode>("tablet-mode");
}

CErrorChain* CGlobalSettings::attrDragPrecision(CAttrValue& value)
{
    mDragFactor = precisionFactor(value, 0.05, 0.02); // 0.05 .. 0.001
    return nullptr;
}

CErrorChain* CGlobalSettings::attrFramesPerSecond(CAttrValue& value)
{
    // Readers can meet 0 here, both before the attribute arrives and after an unconvertible value.
    mFramesPerSecond = value.getInt();
    return nullptr;
}

CErrorChain* CGlobalSettings::attrIsCurveDragAddsPoints(CAttrValue& value)
{
    mCurveDragAddsPoints = value.getBool();
    return nullptr;
}

CErrorChain* CGlobalSettings::attrIsMouseWheelOnLists(CAttrValue& value)
{
    mMouseWheelOnLists = value.getBool();
    return nullptr;
}

CErrorChain* CGlobalSettings::attrMouseWheelPrecision(CAttrValue& value)
{
    mWheelFactor = precisionFactor(value, 0.2, 0.024999999999999998); // 0.2 .. 0.005
    return nullptr;
}

CErrorChain* CGlobalSettings::attrRadialKnobMode(CAttrValue& value)
{
    mRadialKnobMode = value.getBool();
    return nullptr;
}

CErrorChain* CGlobalSettings::attrShiftKeyPrecision(CAttrValue& value)
{
    // The helper's result grows from 1.5 to 10, so the reciprocal is taken to let a higher
    // precision slow the change; 0.5 gives about 0.26.
    mShiftFactor = 1 / precisionFactor(value, 1.5, 6.666666666666667); // 2/3 .. 0.1
    return nullptr;
}

CErrorChain* CGlobalSettings::attrShowKnobLabels(CAttrValue& value)
{
    mShowKnobLabels = value.getBool();
    return nullptr;
}

CErrorChain* CGlobalSettings::attrShowPresetSelector(CAttrValue& value)
{
    mShowPresetSelector = value.getBool();
    return nullptr;
}

CErrorChain* CGlobalSettings::attrShowVirtualKeyboard(CAttrValue& value)
{
    mShowVirtualKeyboard = value.getBool();
    return nullptr;
}

CErrorChain* CGlobalSettings::attrTabletMode(CAttrValue& value)
{
    mTabletMode = value.getBool();
    return nullptr;
}

} // namespace qlx
