/*
 * Connects a control to its value and hides where that value lives. init picks the source and
 * registers with the owner, and initChilds starts listening to the bridge and hands over the first
 * value. After that, bridge, group and attribute events come in through the handlers and go on to
 * the owner's handleUIParam. Reads and writes call checkActive where the source may be unusable,
 * then go to the bridge if there is one and otherwise to the value text. Writes through the
 * setters first open the gesture that beginEdit left pending.
 */
#include "UI/Binding/CUIParam.h"

#include "Audio/CAudioParamConverter.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CParamGroupSelector.h"
#include "UI/Binding/CUIParamUpdateHandler.h"

#include <algorithm>

namespace qlx {

namespace {

// Text that is not a number reads as 0.0, so callers cannot tell it from a real zero.
double parseDoubleText(const CFlexString& text)
{
    bool isValid = false;
    const double value = text.isWide() ? parseDoubleW(text.textW(), &isValid) : parseDoubleA(text.textA(), &isValid);
    return isValid ? value : 0.0;
}

bool parseWholeInt(const CFlexString& text, std::int32_t& value)
{
    bool isValid = false;
    value = text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
    return isValid;
}

} // namespace

void CUIParam::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CUIParam::attrBridge>("bridge");
    table.addAttr<&CUIParam::attrElement>("element");
    table.addAttr<&CUIParam::attrSharedAttributeValue>("shared-attribute-value");
    table.addEvent<&CUIParam::onGroupChange>("group-change");
    table.addEvent<&CUIParam::onParamChange>("param-change");
}

CErrorChain* CUIParam::createForOwner(CObject& owner)
{
    CAttrMap attributes;
    for (const char* name : {"bridge", "group-selector", "shared-attribute"})
        attributes.valueFor(name).setText(owner.getAttrString(name));
    const CFlexString& attributeName = owner.getAttrString("shared-attribute-name");
    if (!attributeName.isEmpty()) {
        CFlexString reference("{*/");
        reference.append(owner.getAttrString("shared-attribute"));
        reference.appendChar(' ');
        reference.append(attributeName);
        reference.appendChar('}');
        attributes.valueFor("shared-attribute-value").setText(reference);
    }
    CUIParam* param = nullptr;
    if (CErrorChain* error =
            owner.createChild(param, owner.getAttrString("ui-param-tag"), "ui-param", false, &attributes, nullptr))
        return QLX_PASS_OBJ(error, owner.getFullName());
    return nullptr;
}

CErrorChain* CUIParam::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mIsUpdateOnAnyGroup = getAttrBool("is-update-on-any-group");
    mIsSimple = getAttrBool("is-simple-attr");
    mSimpleMin = mIsSimple ? getAttrDouble("simple-min-value") : 0.0;
    mSimpleMax = mIsSimple ? getAttrDouble("simple-max-value") : 1.0;
    // The parent must implement CUIParamUpdateHandler. Later code such as initChilds and
    // onGroupChange uses mOwner without a check and relies on this.
    mOwner = dynamic_cast<CUIParamUpdateHandler*>(getParent());
    if (!mOwner)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CUIParam_init_InvalidParent Parent object does not support ui-param.");
    const CFlexString& sharedPath = getAttrString("shared-attribute");
    // A shared attribute takes precedence: when one is named, "bridge", "element" and
    // "group-selector" are not read here.
    if (!sharedPath.isEmpty()) {
        mSharedAttribute = dynamic_cast<CSharedAttribute*>(findObject(sharedPath));
        if (!mSharedAttribute)
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CUIParam_init_NoSharedAttribute Invalid parameter shared attribute '%1'.",
                                 sharedPath);
        mIsActive = true;
    } else {
        if (CErrorChain* error = findObjectByAttr(mBridge, "bridge", false))
            return QLX_PASS_OBJ(error, getFullName());
        mElementOffset = getAttrInt("element");
        mIsActive = mBridge != nullptr;
        const CFlexString& selector = getAttrString("group-selector");
        std::int32_t number = 0;
        // The selector has three forms: empty means group 0, a number such as "2" fixes the group
        // at 2 as written, and other text names a selector object. Only the last form follows
        // later changes, through "group-change".
        if (selector.isEmpty()) {
            mGroup = 0;
        } else if (parseWholeInt(selector, number)) {
            mGroup = number;
        } else {
            if (CErrorChain* error = findObjectByAttr(mGroupSelector, "group-selector", false))
                return QLX_PASS_OBJ(error, getFullName());
            mGroup = mGroupSelector->getGroupIndex();
            listenObject(mGroupSelector->getFullName(), "group-change", "group-change");
        }
    }
    // Registration comes before the first notification, so the owner knows this child when it is
    // told about its activity.
    if (CErrorChain* error = mOwner->registerUIParam(*this))
        return QLX_PASS_OBJ(error, getFullName());
    // With a bridge the owner is told the starting state either way, active or not. A simple
    // attribute with neither bridge nor shared attribute is not announced here: mIsActive is still
    // false, and the first checkActive turns it on and notifies the owner.
    if (mBridge) {
        mIsActive = mBridge->hasDescription();
        if (CErrorChain* error = notifyActivity())
            return QLX_PASS_OBJ(error, getFullName());
    } else if (mSharedAttribute) {
        if (CErrorChain* error = mOwner->notifyUIParamActivated(*this))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

CErrorChain* CUIParam::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // Listening starts here and not in init. attrBridge does nothing before the children are
    // initialised, so the two cannot both subscribe during loading.
    if (mBridge)
        listenObject(mBridge->getFullName(), "param-change", "param-change");
    if (CErrorChain* error = mOwner->handleUIParam(*this, 0, 0))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = sendEvent("ui-param-ready"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CUIParam::notifyActivity()
{
    return mIsActive ? mOwner->notifyUIParamActivated(*this) : mOwner->notifyUIParamDeactivated(*this);
}

CErrorChain* CUIParam::attrBridge(CAttrValue&)
{
    // During loading init reads "bridge" itself, so an early change needs no work here.
    if (getLoadState() < kStateChildrenInitialised)
        return nullptr;
    // Must come before mBridge is cleared, because the old bridge's name is needed to end the
    // subscription.
    if (mBridge)
        unlistenObject(mBridge->getFullName(), "param-change");
    mBridge = nullptr;
    if (CErrorChain* error = findObjectByAttr(mBridge, "bridge", false))
        return QLX_PASS_OBJ(error, getFullName());
    mIsActive = mBridge && mBridge->hasDescription();
    if (CErrorChain* error = notifyActivity())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = mOwner->handleUIParam(*this, 0, 0))
        return QLX_PASS_OBJ(error, getFullName());
    if (mBridge)
        listenObject(mBridge->getFullName(), "param-change", "param-change");
    return nullptr;
}

CErrorChain* CUIParam::attrElement(CAttrValue& value)
{
    const std::int32_t offset = value.getInt();
    if (offset == mElementOffset)
        return nullptr;
    mElementOffset = offset;
    // Before init has found the owner the offset is only stored; there is nobody to tell yet.
    if (!mOwner)
        return nullptr;
    if (CErrorChain* error = mOwner->handleUIParam(*this, 0, 0))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CUIParam::attrSharedAttributeValue(CAttrValue& value)
{
    mValueText = value.getText();
    // Boolean words become digits because readValueText parses the text as a number and would
    // otherwise read "true" as 0.
    if (mValueText == "false")
        mValueText = "0";
    else if (mValueText == "true")
        mValueText = "1";
    if (!mOwner)
        return nullptr;
    if (CErrorChain* error = mOwner->handleUIParam(*this, 0, 0))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// An "index" that is not a number counts as -1. The activity check does not depend on the group;
// the owner is asked to handle the value because the same element may hold another one in the new
// group.
CErrorChain* CUIParam::onGroupChange(CAttrMap& parameters)
{
    std::int32_t index = -1;
    if (!parseWholeInt(parameters.valueFor("index").getText(), index))
        index = -1;
    if (index == mGroup)
        return nullptr;
    mGroup = index;
    checkActive();
    if (CErrorChain* error = mOwner->handleUIParam(*this, 0, 0))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CUIParam::onParamChange(CAttrMap& parameters)
{
    const std::int32_t group = parameters.valueFor("group").getInt();
    const bool isSingleGroup = mBridge && mBridge->hasDescription() && mBridge->getDescription()->isSingleGroup;
    // A change in another group is dropped unless it covers the whole storage, the parameter has a
    // single group, or this object asked for updates on any group. With mGroup 2, a change in
    // group 0 passes for a single-group parameter and is otherwise ignored.
    if (group != mGroup && group != CAudioParamUpdate::kWholeStorage && !mIsUpdateOnAnyGroup && !isSingleGroup)
        return nullptr;
    // Activity comes first, so the owner learns that the value became usable, or stopped being so,
    // before it handles the update.
    checkActive();
    const std::int32_t offset = parameters.valueFor("element-offset").getInt();
    // A replacing change is passed on with count 0 whatever "element-count" says, the same count
    // used when the bridge, group or element offset changes.
    const std::int32_t count =
        parameters.valueFor("is-replacing").getBool() ? 0 : parameters.valueFor("element-count").getInt();
    if (CErrorChain* error = mOwner->handleUIParam(*this, offset, count))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

bool CUIParam::checkActive()
{
    const bool isActive = hasAttributeValue() || (mBridge && mElementOffset >= 0 && mBridge->hasDescription());
    if (isActive != mIsActive) {
        // Set before the owner is notified: if the owner reads a value in response, the nested
        // checkActive sees no change and does not notify again.
        mIsActive = isActive;
        // The method returns a bool and is called from plain readers, so an error from the owner
        // cannot be passed up; it is logged and released.
        if (mOwner)
            logAndDrop(notifyActivity());
    }
    return mIsActive;
}

void CUIParam::logAndDrop(CErrorChain* error)
{
    logError(error);
    discardError(error);
}

// Maps the range to 0..1 and clamps: with 20 to 120, 70 gives 0.5 and 140 gives 1. A reversed
// range works too: from 10 to 0, 2.5 gives 0.75. Equal limits give 0, which avoids a division by
// zero.
double CUIParam::normaliseSimple(double value) const
{
    if (mSimpleMax == mSimpleMin)
        return 0.0;
    return std::clamp((value - mSimpleMin) / (mSimpleMax - mSimpleMin), 0.0, 1.0);
}

double CUIParam::readValueText(bool normalise) const
{
    const double value = parseDoubleText(mValueText);
    return normalise && mIsSimple ? normaliseSimple(value) : value;
}

// The bridge gets absolute positions: the group after groupOf and the element plus the offset, so
// element 1 with offset 4 is element 5. Without a bridge there is one value, and element and group
// are ignored.
CUIParamValues CUIParam::getNormValues(std::int32_t element, std::int32_t group)
{
    CUIParamValues values;
    if (!checkActive())
        return values;
    if (mBridge)
        return mBridge->getNormValues(groupOf(group), element + mElementOffset);
    values[0] = readValueText(true);
    return values;
}

CUIParamValues CUIParam::getValues(std::int32_t element, std::int32_t group)
{
    CUIParamValues values;
    if (!checkActive())
        return values;
    if (mBridge)
        return mBridge->getValues(groupOf(group), element + mElementOffset);
    values[0] = readValueText(false);
    return values;
}

void CUIParam::getValueText(std::int32_t element, CFlexString& text, std::int32_t displayForm, std::int32_t group,
                            std::int32_t valueIndex)
{
    // Cleared first, so an inactive parameter leaves no old text in the caller's string.
    text = "";
    if (!checkActive())
        return;
    if (mBridge)
        mBridge->getValueText(groupOf(group), element + mElementOffset, valueIndex, text, std::max(displayForm, 0));
    else
        text = mValueText;
}

// Does not call checkActive, so asking for a default never notifies the owner.
double CUIParam::getDefaultValue(std::int32_t element, std::int32_t valueIndex)
{
    return mBridge ? mBridge->getDefaultValue(element + mElementOffset, valueIndex) : 0.0;
}

std::int32_t CUIParam::getElementCount(std::int32_t group)
{
    if (hasAttributeValue())
        return 1;
    if (!mBridge || !checkActive())
        return 0;
    return mBridge->getElementCount(groupOf(group));
}

std::int32_t CUIParam::getValueCount()
{
    if (hasAttributeValue())
        return 1;
    return mBridge && checkActive() ? mBridge->getDescription()->elementSize : 0;
}

// A simple attribute reports 0 to 1, the scale of getNormValues, not its configured limits.
// Without a bridge other values report 0 for both limits, as does a valueIndex outside the
// description's list.
double CUIParam::getMinValue(std::int32_t valueIndex)
{
    if (mIsSimple || !mBridge || !checkActive())
        return 0.0;
    const CAudioParamInfo& info = *mBridge->getDescription();
    return valueIndex >= 0 && valueIndex < info.minValues.count() ? info.minValues[valueIndex] : 0.0;
}

double CUIParam::getMaxValue(std::int32_t valueIndex)
{
    if (mIsSimple)
        return 1.0;
    if (!mBridge || !checkActive())
        return 0.0;
    const CAudioParamInfo& info = *mBridge->getDescription();
    return valueIndex >= 0 && valueIndex < info.maxValues.count() ? info.maxValues[valueIndex] : 0.0;
}

bool CUIParam::isDiscrete(std::int32_t valueIndex)
{
    if (!mBridge || !checkActive())
        return false;
    const CAudioParamInfo& info = *mBridge->getDescription();
    // A value may have no converter; it then counts as continuous.
    return valueIndex >= 0 && valueIndex < info.converters.count() && info.converters[valueIndex] &&
           info.converters[valueIndex]->isDiscrete();
}

const CInlineBuf<std::uint8_t>* CUIParam::getValueItem(std::int32_t element, std::int32_t valueIndex)
{
    if (!mBridge || !checkActive() || element + mElementOffset >= mBridge->getElementCount(mGroup))
        return nullptr;
    return &mBridge->getValueItem(mGroup, element + mElementOffset, valueIndex);
}

// The group argument chooses where the values go, but a gesture opened by the flush belongs to the
// own group. The flush precedes the activity check, so the pending state is used up even if the
// write is then dropped.
void CUIParam::setNormValues(std::int32_t element, const CUIParamValues& values, std::int32_t group)
{
    flushPendingEdit();
    if (!checkActive())
        return;
    if (mBridge)
        mBridge->setNormValues(groupOf(group), element + mElementOffset, values);
    else
        logAndDrop(setSharedValue(values[0]));
}

void CUIParam::setValues(std::int32_t element, const CUIParamValues& values, std::int32_t group)
{
    flushPendingEdit();
    if (!checkActive())
        return;
    if (mBridge)
        mBridge->setValues(groupOf(group), element + mElementOffset, values);
    else
        logAndDrop(setSharedValue(values[0]));
}

// For an attribute the text is stored as given: unlike setSharedValue, this path neither maps it
// from 0..1 nor clamps it to the simple range.
void CUIParam::setValueText(std::int32_t element, const CFlexString& text, std::int32_t valueIndex)
{
    flushPendingEdit();
    if (!checkActive())
        return;
    if (mBridge)
        mBridge->setValueText(mGroup, element + mElementOffset, valueIndex, text);
    else
        logAndDrop(setSharedValueText(text));
}

void CUIParam::setValueItem(std::int32_t element, std::int32_t valueIndex, CInlineBuf<std::uint8_t>& buffer)
{
    flushPendingEdit();
    if (checkActive() && mBridge)
        mBridge->setValueItem(mGroup, element + mElementOffset, valueIndex, buffer);
}

// For a simple attribute x is a position in the range: with limits 20 and 120, 0.25 becomes 45 and
// is stored as "45.0000", while 1.5 is clamped and gives 120. Otherwise x is the value itself.
// Scaling by 10000 before rounding keeps four decimals, with halves going away from zero.
CErrorChain* CUIParam::setSharedValue(double x)
{
    const double value = mIsSimple ? mSimpleMin + std::clamp(x, 0.0, 1.0) * (mSimpleMax - mSimpleMin) : x;
    if (CErrorChain* error = setSharedValueText(formatFixed(roundHalfAway(value * 10000.0), 4)))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CUIParam::setSharedValueText(const CFlexString& text)
{
    // A shared attribute receives the text itself; mValueText is not touched here and changes when
    // attrSharedAttributeValue runs. Only a simple attribute stores the text on this object and
    // sends "value-changed". With neither, nothing is stored and the call still succeeds.
    if (mSharedAttribute) {
        mSharedAttribute->storeValue(text);
        return nullptr;
    }
    if (!mIsSimple)
        return nullptr;
    if (CErrorChain* error = setAttrLiteral("shared-attribute-value", text, true))
        return QLX_PASS_OBJ(error, getFullName());
    mValueText = text;
    if (CErrorChain* error = sendEvent("value-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CUIParam::resetToDefault(std::int32_t element, bool doCreateUndo, bool useFirstElement, std::int32_t group,
                              std::int32_t undoId)
{
    if (checkActive() && mBridge) {
        mBridge->reset(groupOf(group), element + mElementOffset, undoId, doCreateUndo, useFirstElement);
        return;
    }
    double value = mSharedAttribute ? parseDoubleText(mSharedAttribute->getAttrString("def-value"))
                                    : getAttrDouble("simple-def-value");
    // The default is in real units but setSharedValue expects 0..1 for a simple attribute, so it
    // is normalised first. A default outside the limits ends up at the nearer one: 150 with limits
    // 20 and 120 is stored as 120.
    if (mIsSimple)
        value = normaliseSimple(value);
    logAndDrop(setSharedValue(value));
}

// Only records the request; the bridge hears of it when a setter calls flushPendingEdit. The
// outermost call decides the options and nested calls just raise the depth, so their arguments are
// ignored. The groups are copied because the caller's array is needed later, at the flush.
void CUIParam::beginEdit(bool canMerge, std::int32_t mergeId, const CInlineArray<std::int32_t>* groups, bool externalUndo)
{
    if (mEditDepth == 0) {
        mIsPending = true;
        mPendingCanMerge = canMerge;
        mPendingExternalUndo = externalUndo;
        mPendingMergeId = mergeId;
        mPendingGroups.clear();
        if (groups)
            mPendingGroups.assign(*groups);
    }
    ++mEditDepth;
}

// Works once for each recorded request: after the first setter mIsPending is false and further
// setters join the open gesture. Without a usable bridge the request is dropped and mIsGestureOpen
// stays false, so attribute edits have no gesture to close.
void CUIParam::flushPendingEdit()
{
    if (!mIsPending)
        return;
    if (checkActive() && mBridge) {
        mBridge->beginGesture(mGroup, mPendingCanMerge, mPendingMergeId, mPendingGroups, mPendingExternalUndo);
        mIsGestureOpen = true;
    }
    clearPending();
}

// With two nested beginEdit calls the first endEdit lowers the depth to 1 and returns, and the
// second reaches 0 and closes the gesture. An extra call cannot take the depth below 0. With
// externalUndo the bridge's endGesture is not called, but the local gesture state is cleared all
// the same.
void CUIParam::endEdit(bool externalUndo)
{
    if (mEditDepth > 0)
        --mEditDepth;
    if (mEditDepth != 0 || !mIsGestureOpen)
        return;
    if (!externalUndo && checkActive() && mBridge)
        mBridge->endGesture();
    mIsGestureOpen = false;
    clearPending();
}

void CUIParam::clearPending()
{
    mIsPending = false;
    mPendingCanMerge = false;
    mPendingExternalUndo = false;
    mPendingMergeId = -1;
    mPendingGroups.clear();
}

} // namespace qlx
