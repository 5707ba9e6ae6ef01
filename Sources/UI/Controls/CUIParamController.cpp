/*
 * Runs a drag as start, advance and finish: startChange records each element's value, the scale
 * centre and the drag factor, advanceChange turns the pointer's distance into one number h, and
 * applyChange recomputes every dragged element from its recorded start. Values are written at once
 * through setNormValue, or parked in mPendingValues while an update timer exists and written on
 * its tick. beginMultiChange opens the edit only when the first value is about to be written, and
 * finishChange flushes, closes the edit and clears the drag state. Wheel steps, resets and one-off
 * scaling work without a drag and resolve the parameter for themselves.
 */
#include "UI/Controls/CUIParamController.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CControlSurfaceExtern.h"
#include "UI/Lists/CValueList.h"

#include <algorithm>
#include <string>

namespace qlx {

namespace {

// "element" and "element-count" of an event: a whole number, else -1 (every element).
std::int32_t readElementParameter(CAttrMap& parameters, const char* name)
{
    const CFlexString& text = parameters.valueFor(name).getText();
    bool isValid = false;
    const std::int32_t value = text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
    return isValid ? value : -1;
}

} // namespace

void CUIParamController::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CUIParamController::attrUpdateFps>("update-fps");
    table.addEvent<&CUIParamController::onAdvanceScale>("advance-scale");
    // Both advance events can share a handler because the mode stored by startChange tells
    // applyChange whether to scale or to shift.
    table.addEvent<&CUIParamController::onAdvanceScale>("advance-shift");
    table.addEvent<&CUIParamController::onFinishScale>("finish-scale");
    table.addEvent<&CUIParamController::onFinishShift>("finish-shift");
    table.addEvent<&CUIParamController::onScale>("scale");
    table.addEvent<&CUIParamController::onStartScale>("start-scale");
    table.addEvent<&CUIParamController::onStartShift>("start-shift");
    table.addEvent<&CUIParamController::onUpdateTimer>("update-timer");
}

// Ends an error where the caller returns void: it is logged, released, and the change goes on
// without the failed step.
void CUIParamController::logAndDrop(CErrorChain* error)
{
    logError(error);
    discardError(error);
}

CErrorChain* CUIParamController::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mIsAxisZero = getAttrBool("is-axis-zero");
    mIsMinMaxEnabled = getAttrBool("is-param-min-max-enabled");
    mUseFirstElementReset = getAttrBool("use-first-element-reset");
    mIsVertical = getAttrBool("is-vertical");
    mSensitivity = getAttrDouble("sensitivity");
    mForcedMaster.init(*this, CFlexString(), CFlexString(), nullptr, "forced-master-controller");
    mGlobalSettings.init(*this, "ui.global-settings", CFlexString(), nullptr, CFlexString());
    mGlobalSettings.setRequired(true);
    mInterfaceClient.init(*this, CFlexString(), CFlexString(), nullptr, "interface-client");
    // The client is optional; the undo group is given one only if it resolves here.
    if (CParamInterfaceClient* client = mInterfaceClient.resolve())
        mUndoGroup.setClient(client);
    return nullptr;
}

CErrorChain* CUIParamController::attrUpdateFps(CAttrValue& value)
{
    // A bound control surface has already set the timer from its own rate in resolveParams, so
    // this attribute must not override it.
    if (mControlSurface)
        return nullptr;
    if (CErrorChain* error = createUpdateTimer(value.getInt()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// A positive rate creates the timer or retunes the existing one; zero or less removes it. Whether
// mUpdateTimer is set also decides how applyChange works: parked values with a timer, direct
// writes without.
CErrorChain* CUIParamController::createUpdateTimer(std::int32_t fps)
{
    if (fps > 0) {
        if (mUpdateTimer) {
            if (CErrorChain* error = mUpdateTimer->setAttrInt("fps", fps, true))
                return QLX_PASS_OBJ(error, getFullName());
            return nullptr;
        }
        CAttrMap pending;
        pending.valueFor("fps").setInt(fps);
        CObject* timer = nullptr;
        if (CErrorChain* error = createChild(timer, getAttrString("timer-tag"), "update-timer", true, &pending, nullptr))
            return QLX_PASS_OBJ(error, getFullName());
        mUpdateTimer = timer;
        // The tick arrives as "update-timer", the event that registerHandlers ties to
        // onUpdateTimer.
        listenObject(timer->getFullName(), "tick", "update-timer");
        return nullptr;
    }
    if (mUpdateTimer) {
        // Must precede the destruction, since the name is read from the timer itself.
        unlistenObject(mUpdateTimer->getFullName(), "tick");
        destroyObject(mUpdateTimer);
        mUpdateTimer = nullptr;
    }
    return nullptr;
}

CErrorChain* CUIParamController::onAdvanceScale(CAttrMap& parameters)
{
    advanceChange(parameters.valueFor("is-shift").getBool(), false, false);
    return nullptr;
}

CErrorChain* CUIParamController::onFinishScale()
{
    finishChange();
    // The read-out's parent is hidden, not just its text; onStartScale shows the same parent
    // again.
    if (CObject* holder = mScaleReadout ? mScaleReadout->getParent() : nullptr)
        if (CErrorChain* error = holder->setAttrInt("is-hidden", 1, true))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CUIParamController::onFinishShift()
{
    finishChange();
    return nullptr;
}

// Scales in one go, without a drag: a "scale" of 2 doubles each element's distance from the
// centre.
CErrorChain* CUIParamController::onScale(CAttrMap& parameters)
{
    scaleBy(parameters.valueFor("scale").getDouble(), readElementParameter(parameters, "element"),
            readElementParameter(parameters, "element-count"));
    return nullptr;
}

CErrorChain* CUIParamController::onStartScale(CAttrMap& parameters)
{
    // The read-out is optional: a failed lookup is logged, the drag starts anyway, and the next
    // start looks again.
    if (!mScaleReadout)
        logAndDrop(findObjectByAttr(mScaleReadout, "scale-readout", false));
    if (mScaleReadout) {
        if (CErrorChain* error = mScaleReadout->setAttrText("title", "100%", true))
            return QLX_PASS_OBJ(error, getFullName());
        if (CObject* holder = mScaleReadout->getParent())
            if (CErrorChain* error = holder->setAttrInt("is-hidden", 0, true))
                return QLX_PASS_OBJ(error, getFullName());
    }
    startChange(0, readElementParameter(parameters, "element"), readElementParameter(parameters, "element-count"),
                nullptr);
    return nullptr;
}

CErrorChain* CUIParamController::onStartShift(CAttrMap& parameters)
{
    startChange(1, readElementParameter(parameters, "element"), readElementParameter(parameters, "element-count"),
                nullptr);
    return nullptr;
}

// Writes the newest parked value of each element. The edit is opened inside the loop, so a tick
// with nothing parked opens none; after the first opening the repeated call returns early.
CErrorChain* CUIParamController::onUpdateTimer()
{
    for (const auto& pending : mPendingValues) {
        beginMultiChange();
        setNormValue(pending.key, pending.value);
    }
    mPendingValues.clear();
    return nullptr;
}

// Called at the start of each operation. A target not found yet is looked up again next time, so
// one that appears later is still picked up, while a found one is kept.
void CUIParamController::resolveParams()
{
    if (!mControlSurface) {
        logAndDrop(findObjectByAttr(mControlSurface, "control-surface", false));
        if (mControlSurface)
            logAndDrop(createUpdateTimer(mControlSurface->getAttrInt("update-fps")));
    }
    if (!mUIParam)
        logAndDrop(findObjectByAttr(mUIParam, "ui-param", false));
    if (mUIParam)
        mIsTwoValued = mUIParam->getValueCount() == 2;
    if (!mUIParamCount)
        logAndDrop(findObjectByAttr(mUIParamCount, "ui-param-count", false));
}

// A separate count parameter, if bound, overrides the parameter's own element count; its value is
// rounded to a whole number. Without either the count is 0 and the loops over all elements do
// nothing.
std::int32_t CUIParamController::getElementCount()
{
    if (mUIParamCount)
        return std::int32_t(roundHalfAway(mUIParamCount->getValues(0)[0]));
    return mUIParam ? mUIParam->getElementCount(-1) : 0;
}

void CUIParamController::resolveRange(std::int32_t& first, std::int32_t& count)
{
    // One -1 is enough to select everything: first 3 with count -1 gives 0 and the full count, not
    // the elements from 3 onwards.
    if (first == -1 || count == -1) {
        first = 0;
        count = getElementCount();
    }
}

// Needs mUIParam to be set. On a two-valued parameter the controller works on the second value,
// here and in setNormValue.
double CUIParamController::getNormValue(std::int32_t element)
{
    return mUIParam->getNormValues(element, -1)[mIsTwoValued ? 1 : 0];
}

void CUIParamController::setNormValue(std::int32_t element, double x)
{
    const int valueIndex = mIsTwoValued ? 1 : 0;
    CUIParamValues values = mUIParam->getNormValues(element, -1);
    // Read before the write, because the other groups move by the difference rather than to the
    // same value: a step from 0.4 to 0.5 takes a group at 0.7 to 0.8, keeping the groups' offsets.
    const double old = values[valueIndex];
    values[valueIndex] = x;
    mUIParam->setNormValues(element, values, -1);
    // The same step in every other active group, each clamped by the bridge.
    for (const std::int32_t group : mGroups) {
        // The parameter's own group was written above and would otherwise get the step twice.
        if (group == mUIParam->getGroup())
            continue;
        CUIParamValues others = mUIParam->getNormValues(element, group);
        others[valueIndex] += x - old;
        mUIParam->setNormValues(element, others, group);
    }
}

// Rebuilds the list from scratch; it stays empty when multi-change is off or the list object is
// not found, and setNormValue then writes only the parameter's own group.
void CUIParamController::updateGroupList()
{
    mGroups.clear();
    if (!mIsMultiChange)
        return;
    auto* list = dynamic_cast<CValueList*>(findObject(getAttrString("active-audio-groups")));
    if (!list)
        return;
    COwnedArray<CFlexString> parts;
    for (const CFlexString* item : list->getValues()) {
        item->split(';', parts, true, true);
        // An item counts only if it splits into exactly two parts; the second is a group number
        // starting at 1, so "3" is stored as 2.
        if (parts.count() != 2)
            continue;
        const CFlexString& number = *parts[1];
        bool isValid = false;
        const std::int32_t value =
            number.isWide() ? parseIntW(number.textW(), &isValid) : parseIntA(number.textA(), &isValid);
        mGroups.append(isValid ? value - 1 : -1);
    }
}

// Opens the edit once per drag, at the first real change, so a click without movement leaves no
// edit behind. The group list is then fixed until the drag ends.
void CUIParamController::beginMultiChange()
{
    if (mIsRunning)
        return;
    updateGroupList();
    // A follower on the same parameter: the source's record collects the changes.
    if (mGroups.isEmpty() && mSource && mSource->mUIParam && mSource->mUIParam->getBridge() == mUIParam->getBridge())
        return;
    mUndoGroup.addParam(*mUIParam);
    mUIParam->beginEdit(false, -1, &mGroups, true);
    // Tells finishChange that this controller has an edit to close. A follower that returned above
    // leaves it false, so closing is left to the source.
    mIsRunning = true;
}

// The parameter's own "is-axis-zero" takes precedence over the controller's. With a zero axis the
// centre is where the plain value 0 lies on the normalised range, clamped to it; otherwise it is
// midway between the extremes.
double CUIParamController::getScaleCentre()
{
    const CAttrValue* own = mUIParam->findAttr("is-axis-zero");
    const bool isAxisZero = own ? own->getBool() : mIsAxisZero;
    if (isAxisZero) {
        CParamBridge* bridge = mUIParam->getBridge();
        if (!bridge || !bridge->hasDescription())
            return 0.5;
        return bridge->clampedValueToNormalized(0, bridge->getDescription()->elementSize > 1 ? 1 : 0);
    }
    // Covers all elements, even if only some are dragged. It is a midpoint, not a mean: 0.2, 0.3
    // and 0.8 give 0.5.
    const std::int32_t count = getElementCount();
    if (count <= 0)
        return 0.5;
    double lowest = 1;
    double highest = 0;
    for (std::int32_t element = 0; element < count; ++element) {
        const double value = getNormValue(element);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    return (lowest + highest) / 2;
}

void CUIParamController::startChange(std::int32_t mode, std::int32_t first, std::int32_t count,
                                     CUIParamController* source)
{
    resolveParams();
    if (!mUIParam)
        return;
    mMode = mode;
    resolveRange(first, count);
    mFirstElement = first;
    mStartValues.clear();
    for (std::int32_t index = 0; index < count; ++index)
        mStartValues.append(getNormValue(first + index));
    mStartCount = count;
    // Measured once, before anything moves; measuring it again during the drag would let the
    // centre drift with the values.
    mScaleCentre = getScaleCentre();
    // An explicit source wins over the forced master.
    mSource = source ? source : mForcedMaster.resolve();
    CView* dragged = mParentCView ? mParentCView : this;
    logAndDrop(mDrag.begin(dragged, mSource ? &mSource->mDrag : nullptr, mIsVertical, true, true));
    mIsRunning = false;
    mIsStarted = true;
    // The drag measures window-bitmap pixels, J of them per screen pixel: over the total scale
    // (visual scale x J) the change is the same per layout unit at any visual scale and pixel factor.
    CGlobalSettings* settings = mGlobalSettings.getChecked();
    // Only an explicit source lends its sensitivity; under a forced master the controller keeps
    // its own.
    const double sensitivity = source ? source->mSensitivity : mSensitivity;
    // A settings factor of 0.004 at visual scale 2 and sensitivity 1 gives 0.002 per pixel.
    // Without settings the factor is 0 and the pointer changes nothing.
    mDragFactor = (settings ? settings->mDragFactor : 0) / dragged->getVisualScale() * sensitivity;
}

void CUIParamController::advanceChange(bool isFine, bool isInverted, bool isLimited)
{
    if (!mIsStarted)
        return;
    resolveParams();
    if (!mUIParam)
        return;
    mDrag.update(isFine, true);
    // A follower shares its source's pointer, so only a drag without a source wraps the cursor.
    if (!mSource)
        mDrag.wrapCursor();
    const CDragItem& item = mDrag.getFirstItem();
    // The signs suit applyChange, which subtracts h: with a factor of 0.002, a horizontal value of
    // 50 gives h = -0.1, so a shift adds 0.1 and a scale goes to 110%.
    double h = (mIsVertical ? item.mValueY : -item.mValueX) * mDragFactor;
    if (isInverted)
        h = -h;
    applyChange(h, isLimited);
}

// h is the total since the start, not an increment: each call works from mStartValues, so
// repeating the same h gives the same result.
void CUIParamController::applyChange(double h, bool isLimited)
{
    if (!mUIParam)
        return;
    const int valueIndex = mIsTwoValued ? 1 : 0;
    if (mMode == 0 && mScaleReadout) {
        std::string title = std::to_string(roundHalfAway(100 * (1 - h))) + "%";
        logAndDrop(mScaleReadout->setAttrText("title", title.c_str(), true));
    }
    CParamBridge* bridge = mUIParam->getBridge();
    for (std::int32_t index = 0; index < mStartCount; ++index) {
        const std::int32_t element = mFirstElement + index;
        const double start = mStartValues[index];
        double value = start - h;
        if (mMode == 0) {
            if (mControlSurface && !mControlSurface->isElementIncluded(*mUIParam, element))
                continue;
            // With centre 0.5, start 0.8 and h 0.2 the element lands on 0.5 + 0.3 x 0.8 = 0.74. A
            // negative h spreads the elements apart.
            value = mScaleCentre + (start - mScaleCentre) * (1 - h);
        }
        // The margin of 0.0001 keeps rounding noise at 0 or 1 from limiting the drag.
        if (isLimited && (value < -0.0001 || value > 1.0001))
            mDrag.limitToCurrent();
        if (mUpdateTimer) {
            // A later movement overwrites the parked value, so however many arrive between ticks,
            // one write per element follows.
            mPendingValues.findOrInsert(element)->value = value;
            continue;
        }
        beginMultiChange();
        // Snaps a discrete parameter through its plain value: on a linear range of 0 to 4, 0.3
        // means 1.2, rounds to 1 and returns as 0.25.
        if (bridge && mUIParam->isDiscrete(0))
            value = bridge->valueToNormalized(roundHalfAwayDouble(bridge->normalizedToValue(value, valueIndex)), valueIndex);
        if (mIsMinMaxEnabled) {
            const int limitIndex = mUIParam->getValueCount() >= 2 && mIsVertical ? 1 : 0;
            double lowest = mUIParam->getMinValue(limitIndex);
            double highest = mUIParam->getMaxValue(limitIndex);
            // With a bridge the limits are plain values and must be normalised before the
            // comparison; without one they are used as they are.
            if (bridge) {
                lowest = bridge->valueToNormalized(lowest, limitIndex);
                highest = bridge->valueToNormalized(highest, limitIndex);
            }
            // Should the limits cross, the upper one wins.
            value = std::min(highest, std::max(lowest, value));
        }
        setNormValue(element, value);
    }
}

void CUIParamController::finishChange()
{
    // Parked values go first: this flush may itself open the edit that is closed next, and without
    // it the last movement before release would be lost.
    if (mUpdateTimer)
        logAndDrop(onUpdateTimer());
    if (mIsRunning) {
        mUIParam->endEdit(true);
        mUndoGroup.finish(CFlexString());
        mIsRunning = false;
    }
    if (mIsStarted)
        mDrag.end();
    // With no elements left and the started flag cleared, a late advance does nothing; the next
    // start chooses its source afresh.
    mStartCount = 0;
    mIsStarted = false;
    mSource = nullptr;
}

// Ignored once a drag has written a value. Before that it is allowed, and the step is also added
// to the recorded start values; otherwise the next movement would compute from the old ones and
// undo it.
void CUIParamController::changeValuesBy(double delta, std::int32_t first, std::int32_t count, bool isFine)
{
    if (mIsRunning)
        return;
    resolveParams();
    if (!mUIParam)
        return;
    resolveRange(first, count);
    const int valueIndex = mIsTwoValued ? 1 : 0;
    double step = 0;
    CParamBridge* bridge = mUIParam->getBridge();
    if (bridge && mUIParam->isDiscrete(valueIndex)) {
        // For a discrete parameter delta gives only the direction; the step is the normalised
        // width of one whole value beside 0, such as 0.25 on a linear range of 0 to 4.
        step = bridge->valueToNormalized(delta > 0.01 ? 1 : -1, valueIndex) - bridge->valueToNormalized(0, valueIndex);
    } else if (CGlobalSettings* settings = mGlobalSettings.getChecked()) {
        step = delta * settings->mWheelFactor * (isFine ? settings->mShiftFactor : 1);
    }
    // Has to run before the edit opens, since beginEdit and setNormValue both use the list.
    updateGroupList();
    // Consecutive steps on one element merge into one undo entry.
    mUIParam->beginEdit(true, count == 1 ? first : -1, &mGroups, false);
    for (std::int32_t element = first; element < first + count; ++element)
        setNormValue(element, std::clamp(getNormValue(element) + step, 0.0, 1.0));
    mUIParam->endEdit(false);
    // A drag that has started but applied nothing yet continues from the new values.
    if (mIsStarted)
        for (std::int32_t index = 0; index < mStartCount; ++index)
            if (const std::int32_t element = mFirstElement + index; element >= first && element < first + count)
                mStartValues[index] += step;
}

// With no groups listed each element is reset once, with -1 as the group; otherwise once in every
// listed group.
void CUIParamController::resetValues(std::int32_t first, std::int32_t count)
{
    resolveParams();
    if (!mUIParam)
        return;
    resolveRange(first, count);
    for (std::int32_t element = first; element < first + count; ++element) {
        if (mGroups.isEmpty())
            mUIParam->resetToDefault(element, true, mUseFirstElementReset, -1, -1);
        else
            for (const std::int32_t group : mGroups)
                mUIParam->resetToDefault(element, true, mUseFirstElementReset, group, -1);
    }
}

void CUIParamController::scaleBy(double factor, std::int32_t first, std::int32_t count)
{
    resolveParams();
    if (!mUIParam)
        return;
    // Taken before the first write, so that all elements scale about the same point: with centre
    // 0.5 and factor 0.5, 0.8 becomes 0.65. A factor of 0 would gather them all on the centre.
    const double centre = getScaleCentre();
    resolveRange(first, count);
    updateGroupList();
    mUIParam->beginEdit(false, -1, &mGroups, false);
    for (std::int32_t element = first; element < first + count; ++element)
        setNormValue(element, (getNormValue(element) - centre) * factor + centre);
    mUIParam->endEdit(false);
}

} // namespace qlx
