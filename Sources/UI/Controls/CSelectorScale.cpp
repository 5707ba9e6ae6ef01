/*
 * Connects a drop-down of percentages with two stored scales, of which a flag picks the one in
 * force. Changes of either scale or of the flag come in through the attribute handlers and end in
 * refreshTitle, which rewrites the button's text and highlighted entry. A pick goes the other way:
 * onSelectScale parses the item and applyScale writes it to the store in force. Around that write
 * the open windows are called twice, first to store their positions and then to recompute their
 * scale, and this order must be kept.
 */
#include "UI/Controls/CSelectorScale.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "UI/Controls/CButton.h"
#include "UI/Lists/CValueList.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

namespace qlx {

namespace {

constexpr int32_t kStorePositions = 1;
constexpr int32_t kRecomputeScale = 2;
// Far beyond any scale, well within the integers the texts are made from.
constexpr double kPercentLimit = 2147483647.0;
constexpr double kStoredLimit = 1e18;

} // namespace

void CSelectorScale::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CSelectorScale::attrScale>("scale");
    table.addAttr<&CSelectorScale::attrScale2>("scale2");
    table.addAttr<&CSelectorScale::attrScaleUsesr>("scale-usesr");
    table.addEvent<&CSelectorScale::onSelectScale>("select-scale");
}

CErrorChain* CSelectorScale::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mIsUsingScreenResolution = false;
    return nullptr;
}

CErrorChain* CSelectorScale::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mDropdownButton.init(*this, CFlexString(), CFlexString(), nullptr, "dropdown-button-path");
    mAbsoluteStore.init(*this, CFlexString(), CFlexString(), nullptr, "shared-attribute");
    mRelativeStore.init(*this, CFlexString(), CFlexString(), nullptr, "shared-attribute2");
    if (CErrorChain* error = refreshTitle())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelectorScale::attrScale(CAttrValue&)
{
    if (CErrorChain* error = refreshTitle())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelectorScale::attrScale2(CAttrValue&)
{
    if (CErrorChain* error = refreshTitle())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The flag is set first because getCurrentValue and applyScale both choose by it: the title, the
// value read and the store written then all belong to the same setting.
CErrorChain* CSelectorScale::attrScaleUsesr(CAttrValue& value)
{
    mIsUsingScreenResolution = value.getBool();
    if (CErrorChain* error = refreshTitle())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = applyScale(getCurrentValue()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelectorScale::onSelectScale(CAttrMap& parameters)
{
    COwnedArray<CFlexString> fields;
    parameters.valueFor("text").getText().split(';', fields, false, true);
    // An item such as "80%;0.8" splits into exactly two fields; any other shape is ignored and the
    // scale stays as it is.
    if (fields.count() != 2)
        return nullptr;
    bool isValid = false;
    const double value = parseDoubleFlex(*fields[1], &isValid);
    // A second field that is not a number is applied as 0 rather than dropped.
    if (CErrorChain* error = applyScale(isValid ? value : 0.0))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelectorScale::refreshTitle()
{
    // Without a button there is nothing to show, which is not an error; the attribute handlers may
    // call this at any time.
    CButton* button = mDropdownButton.resolve();
    if (!button)
        return nullptr;
    // A stored scale is outside text: clamped before it becomes an integer.
    CFlexString title = formatInt(int32_t(roundHalfAwayClamped(getCurrentValue() * 100, kPercentLimit)));
    title.appendChars("%");
    if (CErrorChain* error = button->setAttrText("title", title, true))
        return QLX_PASS_OBJ(error, getFullName());
    auto* list = dynamic_cast<CValueList*>(findObject(".ui-scale-titles"));
    if (!list)
        return nullptr;
    const COwnedArray<CFlexString>& items = list->getTitles();
    for (int32_t index = 0; index < items.count(); ++index) {
        const int at = items[index]->findLast(';');
        // The title just built is the search key: a scale of 0.8 gives "80%", which matches the
        // entry "80%;0.8". The cut is at the last semicolon, so a title may hold semicolons
        // itself, and entries without one are skipped.
        if (at >= 0 && items[index]->substring(0, at) == title) {
            if (CErrorChain* error = button->setAttrInt("selected-item", index, true))
                return QLX_PASS_OBJ(error, getFullName());
            break;
        }
    }
    return nullptr;
}

CErrorChain* CSelectorScale::applyScale(double x)
{
    CSharedAttribute* absolute = mAbsoluteStore.resolve();
    CSharedAttribute* relative = mRelativeStore.resolve();
    // Both stores must resolve although only one is written; otherwise neither the windows nor the
    // setting are touched.
    if (!absolute || !relative)
        return nullptr;
    // A scale fixed by the data set leaves the windows alone.
    const bool isScaleFixed = getRoot() && getRoot()->getAttrDouble("VisualScale") != 0;
    // Runs before the store is written, so that the windows save their positions while the old
    // scale still holds.
    if (!isScaleFixed)
        if (CErrorChain* error = updateWindowScales(kStorePositions))
            return QLX_PASS_OBJ(error, getFullName());
    CSharedAttribute* store = mIsUsingScreenResolution ? relative : absolute;
    // Scaling by 10000 and rounding keeps four decimals: 1.25 becomes 12500 and is stored as
    // 1.2500. This happens even when the root fixes the scale; only the window passes are left out
    // then.
    store->storeValue(formatFixed(roundHalfAwayClamped(x * 10000, kStoredLimit), 4));
    if (!isScaleFixed)
        if (CErrorChain* error = updateWindowScales(kRecomputeScale))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelectorScale::updateWindowScales(int32_t mode)
{
    if (!mWindowSharedData)
        return nullptr;
    CAttrMap parameters;
    parameters.valueFor("mode").setInt(mode);
    // A copy: a window may open or close others while it lays itself out again.
    const COwnedArray<CFlexString> names(mWindowSharedData->getOpenWindows());
    for (const CFlexString* name : names) {
        // Each name is looked up afresh, so a window that went away during an earlier turn is not
        // found and is skipped. The first window that fails ends the pass, and the later ones are
        // not called.
        auto* window = dynamic_cast<CWindowRenderer*>(findObject(*name));
        if (!window || window->mIsCloseDone)
            continue;
        if (CErrorChain* error = window->runEvent("update-window-scale", parameters))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

} // namespace qlx
