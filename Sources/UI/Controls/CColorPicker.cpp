// The colour editor's bindings: the targets, the choice of a colour from the palette's list, and
// the ticks that write the coalesced slider and checkbox edits into that colour.
#include "UI/Controls/CColorPicker.h"

#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CColorFill.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Controls/ColorPickerMath.h"
#include "UI/Lists/CValueList.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Windows/CUpdateTimer.h"

namespace qlx {

using namespace colorpicker;

// These names join the target links to the methods: initChilds uses them in its links table and in
// listenObject, so a handler renamed here must be renamed there too.
void CColorPicker::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addEvent<&CColorPicker::onBrightnessUpdate>("brightness-update");
    table.addEvent<&CColorPicker::onColorReadoutChanged>("color-readout-changed");
    table.addEvent<&CColorPicker::onColorIndexUpdate>("color-index-update");
    table.addEvent<&CColorPicker::onContrastUpdate>("contrast-update");
    table.addEvent<&CColorPicker::onEnabledUpdate>("enabled-update");
    table.addEvent<&CColorPicker::onOpacityUpdate>("opacity-update");
    table.addEvent<&CColorPicker::onPaletteUpdatedFromParam>("palette-updated-from-param");
    table.addEvent<&CColorPicker::onUpdateTimer>("update-timer");
}

CErrorChain* CColorPicker::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CColorPicker::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // The targets are bound before links are added to them, and both come before
    // onColorIndexUpdate, which loads the first colour through those targets.
    const struct {
        CTargetBase& target;
        const char* pathAttribute;
    } targets[] = {
        {mColorFill, "color-fill"},
        {mColorList, "color-list"},
        {mColorListView, "color-list-object"},
        {mReadout, "color-readout"},
        {mGrad, "grad"},
        {mGradSelector, "grad-selector"},
        {mSpec, "spec"},
        {mSpecSelector, "spec-selector"},
        {mUpdateTimer, "update-timer"},
        {mBrightnessParam, "brightness-param"},
        {mContrastParam, "contrast-param"},
        {mEnabledCheckbox, "enabled-checkbox"},
        {mOpacityParam, "opacity-param"},
        {mBrightnessGroup, "edit-group-brightness"},
        {mContrastGroup, "edit-group-contrast"},
        {mEnabledGroup, "edit-group-enabled"},
        {mOpacityGroup, "edit-group-opacity"},
        {mToneGroup, "edit-group-tone"},
    };
    for (const auto& [target, pathAttribute] : targets) {
        target.init(*this, getEmptyString(), getEmptyString(), nullptr, pathAttribute);
        target.setRequired(true);
    }
    // Gives both selectors a defined start: selectColor may return early below, with no colour
    // chosen, before it reaches updateSelectorsFromReadout.
    setGradPosition(0, 0);
    setSpecPosition(0, 0);
    // A target, the event it raises, and the picker's own event that answers it. The sliders and
    // the checkbox lead to handlers that just set a flag; the typed text and the list selection
    // act at once.
    const struct {
        CTargetBase& target;
        const char* event;
        const char* handler;
    } links[] = {
        {mColorListView, "selected-paragraph-changed", "color-index-update"},
        {mBrightnessParam, "value-changed", "brightness-update"},
        {mReadout, "text-changed", "color-readout-changed"},
        {mContrastParam, "value-changed", "contrast-update"},
        {mEnabledCheckbox, "state-changed", "enabled-update"},
        {mOpacityParam, "value-changed", "opacity-update"},
        {mUpdateTimer, "tick", "update-timer"},
    };
    for (const auto& [target, event, handler] : links)
        target.addEventLink(event, handler);
    // Loads a colour already selected in the list instead of waiting for the next selection event.
    if (CErrorChain* error = onColorIndexUpdate())
        return QLX_PASS_OBJ(error, getFullName());
    listenObject("ui.palette", "palette-updated-from-param", "palette-updated-from-param");
    return nullptr;
}

// Events

CErrorChain* CColorPicker::onBrightnessUpdate()
{
    // A drag can raise many events between two ticks; the flag folds them into one write in
    // onUpdateTimer, which reads the slider's value at that moment. The contrast, enabled and
    // opacity handlers work the same way.
    mIsBrightnessChanged = true;
    return nullptr;
}

CErrorChain* CColorPicker::onContrastUpdate()
{
    mIsContrastChanged = true;
    return nullptr;
}

CErrorChain* CColorPicker::onEnabledUpdate()
{
    mIsEnabledChanged = true;
    return nullptr;
}

CErrorChain* CColorPicker::onOpacityUpdate()
{
    mIsOpacityChanged = true;
    return nullptr;
}

CErrorChain* CColorPicker::onColorIndexUpdate()
{
    if (CErrorChain* error = selectColor())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CColorPicker::onPaletteUpdatedFromParam()
{
    // Reads the colour's new values back into the controls. Edits of tone, contrast and opacity
    // that no tick has written yet are dropped, since a completed selectColor clears their flags.
    if (CErrorChain* error = selectColor())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CColorPicker::onColorReadoutChanged()
{
    // Written at once rather than on the tick. Without an edited colour, or when its tone is not
    // editable, the typed text changes nothing in the palette.
    CDynamicColor* color = mEditedColor.getChecked();
    CReadOut* readout = color && color->isToneEditable() ? mReadout.getChecked() : nullptr;
    if (!readout)
        return nullptr;
    // What the user typed is a colour text, never an attribute reference to expand.
    if (CErrorChain* error = color->setAttrLiteral("tone", readout->getAttrString("title"), true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Choosing a colour

CErrorChain* CColorPicker::selectColor()
{
    CTextView* listView = mColorListView.getChecked();
    CValueList* list = mColorList.getChecked();
    if (!listView || !list)
        return nullptr;
    // The selected paragraph number serves as the index into the list's values, so view and list
    // must keep the same order. An index outside the list leaves the colour chosen before in
    // place.
    const int32_t index = listView->getWrapper()->mSelectedParagraph;
    const COwnedArray<CFlexString>& entries = list->getValues();
    if (index < 0 || index >= entries.count())
        return nullptr;
    // Headings carry no ";": exactly the two parts display text and colour name make a colour.
    const CFlexString& entry = *entries[index];
    // The entry "Grid Lines;grid" has its separator at 10 and leads to the path "ui.palette.grid".
    // "Grid Lines" and "a;b;c" are refused, and mEditedColor stays bound as before.
    const int separator = entry.findChar(';');
    if (separator < 0 || entry.findChar(';', separator + 1) >= 0)
        return nullptr;
    CFlexString path("ui.palette.");
    path.append(entry.substring(separator + 1));
    mEditedColor.init(*this, path, getEmptyString(), nullptr, getEmptyString());
    mEditedColor.setRequired(true);
    CDynamicColor* color = mEditedColor.getChecked();
    if (!color)
        return nullptr;
    // The checkbox answers its new state with "state-changed": that is the colour shown, not an
    // edit, and must not write the checkbox's end of the range into the colour at the next tick.
    const bool isEnabledChanged = mIsEnabledChanged;
    CErrorChain* error = applyColor(*color);
    // Restored before the error check, so that a failed load does not leave a false edit behind
    // either. A checkbox edit made before the load stays pending.
    mIsEnabledChanged = isEnabledChanged;
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    // Needs the tone that applyColor has just put into the readout's title, so it comes second.
    if (CErrorChain* error = updateSelectorsFromReadout())
        return QLX_PASS_OBJ(error, getFullName());
    // Cleared last, because loading the controls can itself raise the events that set these flags;
    // the next tick would then write the loaded values back as edits.
    mIsToneChanged = mIsContrastChanged = mIsOpacityChanged = false;
    return nullptr;
}

CErrorChain* CColorPicker::applyColor(CDynamicColor& color)
{
    // Read before the first control is written, so they describe the colour as it was on entry. A
    // missing target ends the load without an error, and the controls after it keep their old
    // values.
    const bool isTone = color.isToneEditable(), isBrightness = color.isBrightnessEditable();
    const int32_t isOn = color.isOn() ? 1 : 0;
    CReadOut* readout = mReadout.getChecked();
    if (!readout)
        return nullptr;
    if (CErrorChain* error = readout->setAttrLiteral("title", color.getAttrString("tone"), true))
        return error;
    CUIParam* brightness = mBrightnessParam.getChecked();
    if (!brightness)
        return nullptr;
    // The way back is sliderToBrightness in onUpdateTimer; both must use the same two bounds, or a
    // colour would shift by being shown and written back.
    const double slider = brightnessToSlider(color.getAttrDouble("brightness"), color.getEditableBrightnessMin(),
                                             color.getEditableBrightnessMax());
    if (CErrorChain* error = brightness->setAttrDouble("shared-attribute-value", slider, true))
        return error;
    CButton* checkbox = mEnabledCheckbox.getChecked();
    if (!checkbox)
        return nullptr;
    if (CErrorChain* error = checkbox->setAttrInt("is-active", isOn, true))
        return error;
    if (CObject* parent = checkbox->getParent())
        if (CErrorChain* error = parent->setAttrInt("checked", isOn, true))
            return error;
    CUIParam* contrast = mContrastParam.getChecked();
    if (!contrast)
        return nullptr;
    // The slider runs against the contrast: contrast 0.75 shows as 0.25, and the tick takes 1 -
    // 0.25 = 0.75 again.
    if (CErrorChain* error = contrast->setAttrDouble("shared-attribute-value", 1 - color.getAttrDouble("contrast"), true))
        return error;
    CUIParam* opacity = mOpacityParam.getChecked();
    if (!opacity)
        return nullptr;
    if (CErrorChain* error = opacity->setAttrDouble("shared-attribute-value", color.getAttrDouble("opacity"), true))
        return error;
    // What each view shows; a missing view ends the loading there.
    bool isMissing = false;
    auto show = [&isMissing](auto& target, const char* attribute, bool isSet) -> CErrorChain* {
        CView* view = isMissing ? nullptr : target.getChecked();
        isMissing = !view;
        return view ? view->setAttrInt(attribute, isSet ? 1 : 0, true) : nullptr;
    };
    const bool isEnable = color.isEnableEditable();
    // The first non-null error ends the || chain; null moves on to the next call, which does
    // nothing once a view was missing. When the chain runs through, exactly one of the brightness
    // and enabled groups is hidden: the slider's group if isEnable is set, the checkbox's group if
    // not.
    CErrorChain* error = nullptr;
    (error = show(mGrad, "opacity", isTone)) || (error = show(mSpec, "opacity", isTone))
        || (error = show(mGradSelector, "is-hidden", !isTone)) || (error = show(mSpecSelector, "is-hidden", !isTone))
        || (error = show(mBrightnessGroup, "opacity", isBrightness))
        || (error = show(mContrastGroup, "opacity", color.isContrastEditable()))
        || (error = show(mEnabledGroup, "opacity", isBrightness)) // the brightness flag: the checkbox sets brightness
        || (error = show(mOpacityGroup, "opacity", color.isOpacityEditable()))
        || (error = show(mToneGroup, "opacity", isTone)) || (error = show(mBrightnessGroup, "is-hidden", isEnable))
        || (error = show(mEnabledGroup, "is-hidden", !isEnable));
    return error;
}

bool CColorPicker::isToneEditable()
{
    const CDynamicColor* color = mEditedColor.resolve();
    return color && color->isToneEditable();
}

// The update timer

CDynamicColor* CColorPicker::editedColorForTick()
{
    // On null onUpdateTimer ends the tick, so the flags it has not reached yet stay set for a
    // later one.
    if (CDynamicColor* color = mEditedColor.resolve())
        return color;
    CFlexString line(datafault::kTargetNull);
    if (!getFullName().isEmpty()) {
        line.appendChars(" // ");
        line.append(getFullName());
    }
    writeDebugLog(line);
    return nullptr;
}

CErrorChain* CColorPicker::onUpdateTimer()
{
    // Tone goes in two steps, from the selectors to the readout's title and from the title to the
    // colour, so what is stored is the text the user sees.
    if (mIsToneChanged) {
        if (CErrorChain* error = updateReadoutFromSelectors())
            return QLX_PASS_OBJ(error, getFullName());
        CDynamicColor* color = editedColorForTick();
        if (!color)
            return nullptr;
        CReadOut* readout = color->isToneEditable() ? mReadout.getChecked() : nullptr;
        if (readout) {
            // Marks the write as the picker's own while it runs. It is reset before the error
            // check, so a failed write cannot leave it set.
            mIsWritingTone = true;
            CErrorChain* error = color->setAttrText("tone", readout->getAttrString("title"), true);
            mIsWritingTone = false;
            if (error)
                return QLX_PASS_OBJ(error, getFullName());
        }
    }
    if (mIsBrightnessChanged) {
        // Cleared before the write, as in the three blocks below, so an event raised during the
        // write sets it again for the next tick. The flag is also spent when the brightness is not
        // editable or the write fails.
        mIsBrightnessChanged = false;
        CDynamicColor* color = editedColorForTick();
        if (!color)
            return nullptr;
        CUIParam* param = color->isBrightnessEditable() ? mBrightnessParam.getChecked() : nullptr;
        if (param) {
            const int32_t brightness =
                sliderToBrightness(param->getAttrDouble("shared-attribute-value"), color->getEditableBrightnessMin(),
                                   color->getEditableBrightnessMax());
            if (CErrorChain* error = color->setAttrInt("brightness", brightness, true))
                return QLX_PASS_OBJ(error, getFullName());
        }
    }
    if (mIsContrastChanged) {
        mIsContrastChanged = false;
        CDynamicColor* color = editedColorForTick();
        if (!color)
            return nullptr;
        CUIParam* param = color->isContrastEditable() ? mContrastParam.getChecked() : nullptr;
        if (param)
            if (CErrorChain* error =
                    color->setAttrDouble("contrast", 1 - param->getAttrDouble("shared-attribute-value"), true))
                return QLX_PASS_OBJ(error, getFullName());
    }
    // Comes after the slider's block, so if both changed since the last tick the checkbox wins.
    // With bounds 0 and 100 an active checkbox writes 100 and an inactive one 0.
    if (mIsEnabledChanged) {
        mIsEnabledChanged = false;
        CDynamicColor* color = editedColorForTick();
        if (!color)
            return nullptr;
        CButton* checkbox = color->isBrightnessEditable() ? mEnabledCheckbox.getChecked() : nullptr;
        if (checkbox) {
            const char* end = checkbox->isActive() ? "editable-brightness-max" : "editable-brightness-min";
            if (CErrorChain* error = color->setAttrDouble("brightness", color->getAttrDouble(end), true))
                return QLX_PASS_OBJ(error, getFullName());
        }
    }
    if (mIsOpacityChanged) {
        mIsOpacityChanged = false;
        CDynamicColor* color = editedColorForTick();
        if (!color)
            return nullptr;
        CUIParam* param = color->isOpacityEditable() ? mOpacityParam.getChecked() : nullptr;
        // Unlike contrast, opacity is the slider's value as it stands, matching applyColor.
        if (param)
            if (CErrorChain* error = color->setAttrDouble("opacity", param->getAttrDouble("shared-attribute-value"), true))
                return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

} // namespace qlx
