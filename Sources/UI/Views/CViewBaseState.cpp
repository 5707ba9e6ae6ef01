/*
 * Keeps a view's named states and turns them into attribute values, an eased change of look and
 * commands. Switching a name updates the active set; applyStates then lays the attributes of the
 * active state objects over base values saved at registration, and sends look, opacity, width and
 * height through morphs while other attributes are set at once. Morphs advance on the window's
 * render event, and "state-ready" commands run when they have ended. Commands can switch states
 * again, here or on another view. All of this shares one state record, created on first need;
 * without it, state changes and commands do nothing.
 */
#include "UI/Views/CViewBaseState.h"

#include "Core/Objects/CSharedAttribute.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Text/NumberText.h"
#include "UI/Layout/ELayoutOp.h"
#include "UI/Views/CViewCommand.h"
#include "UI/Views/CViewState.h"

#include <cmath>
#include <numbers>
#include <string>

namespace qlx {

namespace {

double parseStateNumber(const CFlexString& text)
{
    return text.isWide() ? parseDoubleW(text.textW()) : parseDoubleA(text.textA());
}

// A missing entry counts as 0, which makes getMorphValue return the end value at once.
double readDuration(const CAttrMap& map, const char* name)
{
    const CAttrValue* value = map.findValue(name);
    return value ? parseStateNumber(value->getText()) : 0;
}

// addViewState fills in the two durations itself and applyStates reads them as timing, so a state
// may not list them as ordinary attributes; the other three names describe the state object, not
// the view.
bool isReservedName(const CFlexString& name)
{
    return name == "full-name" || name == "state-attrs" || name == "state-name" || name == "duration" ||
           name == "morph-duration";
}

} // namespace

CViewBaseState::~CViewBaseState() { delete mStateData; }

// Creates the record on first use and keeps it until the destructor. The other methods read a null
// mStateData as "this view has no states", so call this only where the record is really wanted.
CViewStateData* CViewBaseState::getStateData()
{
    if (!mStateData)
        mStateData = new CViewStateData;
    return mStateData;
}

CErrorChain* CViewBaseState::init()
{
    if (CErrorChain* error = CViewBasePlacement::init())
        return QLX_PASS_OBJ(error, getFullName());
    const CFlexString& colorState = getAttrString("color-state");
    const CFlexString& range = getAttrString("image-set-range");
    if (colorState.isEmpty() && range.isEmpty() && !getAttrBool("has-view-states"))
        return nullptr;
    // All four looks start equal with an empty state key. Equal keys in currentLook and targetLook
    // mean that no look morph is under way.
    CViewStateData* data = getStateData();
    data->initialLook = {CFlexString(), colorState, range};
    data->currentLook.assign(data->initialLook);
    data->targetLook.assign(data->initialLook);
    data->nextLook.assign(data->initialLook);
    return nullptr;
}

CErrorChain* CViewBaseState::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // Comes after the children are initialised because applyStates returns early below
    // kStateChildrenInitialised.
    if (CErrorChain* error = applyStates(false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

const CFlexString& CViewBaseState::getWindowPath() const
{
    return mRootView ? mRootView->getAttrString("window") : getEmptyString();
}

// States

CErrorChain* CViewBaseState::registerViewState(const CFlexString& name, CViewState* state)
{
    // The definition is built here only to learn which attributes the state touches. The view's
    // own values for those are saved in baseValues, so that applyStates can restore them when the
    // state is no longer active. That includes the view's own two durations, used when no active
    // state supplies any.
    CViewStateData* data = getStateData();
    data->stateObjects.findOrInsert(name)->value = state;
    CAttrMap definition;
    if (CErrorChain* error = addViewState(state, definition))
        return QLX_PASS_OBJ(error, getFullName());
    for (const auto& entry : definition)
        data->baseValues.valueFor(entry.key).setText(getAttrString(entry.key));
    return nullptr;
}

// Drops only the state object. Its name stays in activeStates if it was set, its base values stay
// too, and the view's attributes change only at the next applyStates.
void CViewBaseState::unregisterViewState(const CFlexString& name)
{
    if (mStateData)
        mStateData->stateObjects.eraseKey(name);
}

// Rebuilds definition from the state object's present attributes. applyStates calls this each time
// it runs, so a changed state attribute takes effect at the next pass without registering again.
CErrorChain* CViewBaseState::addViewState(CViewState* state, CAttrMap& definition)
{
    definition.clear();
    COwnedArray<CFlexString> names;
    state->getAttrString("state-attrs").split(' ', names, false, true);
    // Covers both forms in which an empty list can come back from the split: no entries, or a
    // single empty one.
    if (names.isEmpty() || (names.count() == 1 && names[0]->isEmpty()))
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBaseState_addViewState_NoStateAttrs The state-attrs attribute is empty in %1",
                             state->getFullName());
    definition.valueFor("duration").setDouble(state->getAttrDouble("duration"));
    definition.valueFor("morph-duration").setDouble(state->getAttrDouble("morph-duration"));
    for (const CFlexString* name : names) {
        if (isReservedName(*name))
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBaseState_addViewState_ReservedStateName Reserved attribute name specified in state-attrs in %1",
                                 state->getFullName());
        definition.valueFor(*name).setText(state->getAttrString(*name));
    }
    return nullptr;
}

bool CViewBaseState::isStateActive(const CFlexString& name) const
{
    // Presence in the map is what counts; the stored bool is not read. unsetState therefore erases
    // the name instead of storing false.
    return mStateData && mStateData->activeStates.find(name);
}

// Takes one or more names separated by spaces and applies them in a single pass. Setting a name
// that is already active adds no second entry, but the states are still applied again. A name
// needs no registered state object.
CErrorChain* CViewBaseState::setState(const CFlexString& names, bool isImmediate)
{
    if (!mStateData || names.isEmpty())
        return nullptr;
    COwnedArray<CFlexString> parts;
    names.split(' ', parts, true, true);
    for (const CFlexString* name : parts)
        mStateData->activeStates.findOrInsert(*name)->value = true;
    if (CErrorChain* error = applyStates(isImmediate))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CViewBaseState::unsetState(const CFlexString& names, bool isImmediate)
{
    if (!mStateData || names.isEmpty())
        return nullptr;
    COwnedArray<CFlexString> parts;
    names.split(' ', parts, true, true);
    for (const CFlexString* name : parts)
        mStateData->activeStates.eraseKey(*name);
    if (CErrorChain* error = applyStates(isImmediate))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Pass a single name: isStateActive looks the text up whole, while setState and unsetState split
// it at spaces.
CErrorChain* CViewBaseState::toggleState(const CFlexString& name, bool isImmediate)
{
    if (!mStateData || name.isEmpty())
        return nullptr;
    return isStateActive(name) ? unsetState(name, isImmediate) : setState(name, isImmediate);
}

CErrorChain* CViewBaseState::onSetState(CAttrMap& parameters)
{
    return setState(parameters.valueFor("state").getText(), false);
}

CErrorChain* CViewBaseState::onUnsetState(CAttrMap& parameters)
{
    return unsetState(parameters.valueFor("state").getText(), false);
}

CErrorChain* CViewBaseState::applyStates(bool isImmediate)
{
    // Before the children are initialised, setState still records its names in activeStates; they
    // wait there for a later pass.
    if (!mStateData || getLoadState() < kStateChildrenInitialised)
        return nullptr;
    CViewStateData& data = *mStateData;
    // Each pass starts from the base values, not from what the view shows now, so an attribute set
    // by a state that has since been unset falls back to its base value.
    CAttrMap working(data.baseValues);
    double duration = readDuration(data.baseValues, "duration");
    double morphDuration = readDuration(data.baseValues, "morph-duration");
    CFlexString key;
    for (const auto& active : data.activeStates) {
        if (!key.isEmpty())
            key.appendChars(" ");
        // The key joins the active names with spaces, including names without a registered object,
        // which add nothing else. Active "a" and "b" give "a b". startStateMorph and stepMorph
        // compare looks by this key alone.
        key.append(active.key);
        const auto* state = data.stateObjects.find(active.key);
        if (!state)
            continue;
        CAttrMap definition;
        if (CErrorChain* error = addViewState(state->value, definition))
            return QLX_PASS_OBJ(error, getFullName());
        // Later states in the iteration order of activeStates win: the last registered one
        // supplies both durations, and its attributes overwrite those of earlier states, except
        // for color-state.
        duration = definition.valueFor("duration").getDouble();
        morphDuration = definition.valueFor("morph-duration").getDouble();
        for (const auto& entry : definition) {
            if (entry.key == "duration" || entry.key == "morph-duration")
                continue;
            CAttrValue& target = working.valueFor(entry.key);
            const CFlexString& text = entry.value.getText();
            if (entry.key == "color-state") {
                // A color-state is added to the text gathered so far unless it begins with "/",
                // which replaces it. With base "x", a state value "y" gives "xy", while "/y" gives
                // "y".
                if (text.startsWith("/")) {
                    target.setText(text.substring(1));
                } else {
                    CFlexString joined = target.getText();
                    joined.append(text);
                    target.setText(joined);
                }
            } else {
                target.setText(text);
            }
        }
    }
    if (isImmediate)
        duration = morphDuration = 0;
    // Begins with the current colour state and image range, so a look attribute that is absent
    // from working keeps its present value.
    CStringTriple look{key, data.currentLook.colorState, data.currentLook.imageSetRange};
    bool isLookTouched = false;
    for (const auto& entry : working) {
        const CFlexString& text = entry.value.getText();
        // Opacity, width and height move over duration and the look over morphDuration; any other
        // attribute is set directly. The look waits until the loop has ended, because color-state
        // and image-set-range must go into one morph together.
        CErrorChain* error = nullptr;
        if (entry.key == "color-state") {
            look.colorState = text;
            isLookTouched = true;
        } else if (entry.key == "image-set-range") {
            look.imageSetRange = text;
            isLookTouched = true;
        } else if (entry.key == "opacity") {
            error = startAttrMorph(data.opacityMorph, entry.key, text, duration);
        } else if (entry.key == "width") {
            error = startAttrMorph(data.widthMorph, entry.key, text, duration);
        } else if (entry.key == "height") {
            error = startAttrMorph(data.heightMorph, entry.key, text, duration);
        } else {
            error = setAttrText(entry.key, text, true);
        }
        if (error)
            return QLX_PASS_OBJ(error, getFullName());
    }
    if (isLookTouched)
        if (CErrorChain* error = startStateMorph(look, morphDuration))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Morphs

CErrorChain* CViewBaseState::followMorphs(bool isMoving)
{
    if (isMoving) {
        listenObject(getWindowPath(), "render", "timer");
        return nullptr;
    }
    if (CErrorChain* error = runCommand("state-ready", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CViewBaseState::startStateMorph(const CStringTriple& look, double morphDuration)
{
    CViewStateData& data = *getStateData();
    // Equal keys mean idle, so the new look becomes the target at once. During a running morph
    // only nextLook changes, and the latest request wins: if C and then D are requested while A
    // moves to B, the view finishes at B and then moves to D, and C is never shown. The running
    // step keeps its end time; the new morphDuration applies to the following one.
    if (data.currentLook.stateKey == data.targetLook.stateKey) {
        data.targetLook.assign(look);
        data.morphStart = getCurrentTime();
        data.morphEnd = data.morphStart + morphDuration;
    }
    data.nextLook.assign(look);
    data.morphDuration = morphDuration;
    data.isStateMorphing = true;
    stepMorph();
    return followMorphs(data.isStateMorphing);
}

void CViewBaseState::stepMorph()
{
    if (!mStateData)
        return;
    CViewStateData& data = *mStateData;
    // The morph ends one step after its last look is reached. With a duration of 0 the first step
    // already makes the target current, but the flag stays true, and the next step finds equal
    // keys and clears it.
    if (data.currentLook.stateKey == data.targetLook.stateKey) {
        data.isStateMorphing = false;
    } else {
        data.morphProgress = getMorphValue(0, 1, data.morphStart, data.morphEnd);
        // The progress is eased, so 0.95 is passed at about 86% of the time span. The target then
        // becomes current and nextLook the new target; if no other look was requested, both have
        // the same key.
        if (data.morphProgress > 0.95) {
            data.currentLook.assign(data.targetLook);
            data.targetLook.assign(data.nextLook);
            data.morphStart = getCurrentTime();
            data.morphEnd = data.morphStart + data.morphDuration;
            data.morphProgress = 0;
        }
    }
    invalidate();
}

// Eases from a to b along half a sine wave, slow at both ends. From 0 to 1, a quarter of the time
// gives about 0.146 and half gives 0.5. The clamp holds the result at a before the start and at b
// after the end.
double CViewBaseState::getMorphValue(double a, double b, double startTime, double endTime)
{
    const double span = endTime - startTime;
    // Avoids a division by zero for a morph without duration.
    if (span <= 0)
        return b;
    const double t = std::clamp((getCurrentTime() - startTime) / span, 0.0, 1.0);
    return a + (b - a) * (1 + std::sin(std::numbers::pi * t - std::numbers::pi / 2)) / 2;
}

CErrorChain* CViewBaseState::startAttrMorph(CAttrMorph& morph, const CFlexString& attrName, const CFlexString& text,
                                            double duration)
{
    if (!mStateData)
        return nullptr;
    morph.attrName = attrName;
    morph.isDone = false;
    morph.startTime = getCurrentTime();
    morph.endTime = morph.startTime + duration;
    // Starts from the attribute's present value, which stepAttrMorph rewrites at each step, so a
    // morph restarted halfway continues from where it stands.
    CFlexString from = getAttrString(attrName);
    CFlexString to = text;
    morph.isPercent = from.matchesMask("*%");
    morph.isTargetPercent = to.matchesMask("*%");
    if (morph.isPercent)
        from = from.substring(0, from.length() - 1);
    if (morph.isTargetPercent)
        to = to.substring(0, to.length() - 1);
    morph.fromValue = parseStateNumber(from);
    morph.toValue = parseStateNumber(to);
    // A percentage and a plain number have no common scale to move along, so the target is taken
    // at once in its own unit: from "50%" to "120" the morph holds 120 from its first step.
    if (morph.isPercent != morph.isTargetPercent) {
        morph.fromValue = morph.toValue;
        morph.isPercent = morph.isTargetPercent;
    }
    mStateData->isAttrMorphing = true;
    if (CErrorChain* error = stepAttrMorphs())
        return QLX_PASS_OBJ(error, getFullName());
    return followMorphs(mStateData->isAttrMorphing);
}

CErrorChain* CViewBaseState::stepAttrMorphs()
{
    // Cleared first, then set again by each morph that is still running, so after the loop it
    // tells whether any of the three is unfinished. Callers make sure that mStateData exists.
    mStateData->isAttrMorphing = false;
    for (CAttrMorph* morph : {&mStateData->opacityMorph, &mStateData->widthMorph, &mStateData->heightMorph})
        if (CErrorChain* error = stepAttrMorph(*morph))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CViewBaseState::stepAttrMorph(CAttrMorph& morph)
{
    if (morph.isDone)
        return nullptr;
    morph.shownValue = std::min(morph.toValue, getMorphValue(morph.fromValue, morph.toValue, morph.startTime, morph.endTime));
    // Strictly later than the end: a step that falls exactly on endTime leaves the morph open for
    // another one. The final step writes toValue itself, so no rounding from the easing remains.
    if (getCurrentTime() > morph.endTime) {
        morph.shownValue = morph.toValue;
        morph.isDone = true;
    } else {
        mStateData->isAttrMorphing = true;
    }
    CErrorChain* error = nullptr;
    if (morph.isPercent) {
        // Percentages are written as text with four decimals: 37.5 becomes the integer 375000,
        // which is formatted with 4 places.
        CFlexString text = formatFixed(static_cast<int64_t>(roundHalfAwayDouble(morph.shownValue * 10000)), 4);
        text.appendChars("%");
        error = setAttrText(morph.attrName, text, true);
    } else {
        error = setAttrDouble(morph.attrName, morph.shownValue, true);
    }
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CViewBaseState::onTimer()
{
    bool isMoving = false;
    if (CErrorChain* error = stepMorphs(isMoving))
        return QLX_PASS_OBJ(error, getFullName());
    if (!isMoving)
        unlistenObject(getWindowPath(), "render");
    return nullptr;
}

bool CViewBaseState::isMorphing() const
{
    return mStateData && (mStateData->isStateMorphing || mStateData->isAttrMorphing);
}

// Advances both kinds of morph by one step. "state-ready" waits until both flags are clear, so a
// look that finishes before the width does not trigger it.
CErrorChain* CViewBaseState::stepMorphs(bool& isMoving)
{
    isMoving = false;
    if (!mStateData)
        return nullptr;
    if (mStateData->isStateMorphing)
        stepMorph();
    if (mStateData->isAttrMorphing)
        if (CErrorChain* error = stepAttrMorphs())
            return QLX_PASS_OBJ(error, getFullName());
    isMoving = isMorphing();
    if (isMoving)
        return nullptr;
    if (CErrorChain* error = runCommand("state-ready", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Commands

void CViewBaseState::addCommand(const CFlexString& eventName, CViewCommand* command)
{
    // Also creates the state record, so a view with commands but no registered states accepts
    // setState too. Commands run in the order they were added, and adding the same one twice has
    // no effect. The list holds plain pointers: remove a command before it is destroyed.
    CInlineArray<CViewCommand*>& list = getStateData()->commands.findOrInsert(eventName)->value;
    if (list.indexOf(command) < 0)
        list.append(command);
}

void CViewBaseState::removeCommand(const CFlexString& eventName, CViewCommand* command)
{
    if (!mStateData)
        return;
    auto* node = mStateData->commands.find(eventName);
    if (!node)
        return;
    const int index = node->value.indexOf(command);
    if (index >= 0)
        node->value.removeAt(index);
    // An event without commands keeps no entry, so runCommand finds nothing and returns early.
    if (node->value.isEmpty())
        mStateData->commands.erase(node);
}

// parameters may be null, as it is for "state-ready". The first command that fails stops those
// after it.
CErrorChain* CViewBaseState::runCommand(const CFlexString& eventName, CAttrMap* parameters)
{
    if (!mStateData)
        return nullptr;
    const auto* node = mStateData->commands.find(eventName);
    if (!node)
        return nullptr;
    // A copy: a command may add or remove commands of this view.
    const CInlineArray<CViewCommand*> commands(node->value);
    for (CViewCommand* command : commands)
        if (CErrorChain* error = runOneCommand(*command, parameters))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CViewBaseState::runOneCommand(CViewCommand& command, CAttrMap* parameters)
{
    // Read once before anything runs. A command with either condition is skipped whole while the
    // view is morphing, even if the state itself matches; one without conditions runs regardless.
    const bool isMorphing = mStateData->isStateMorphing || mStateData->isAttrMorphing;
    const CFlexString& mustBeSet = command.getAttrString("condition-state-set");
    if (!mustBeSet.isEmpty() && (!isStateActive(mustBeSet) || isMorphing))
        return nullptr;
    const CFlexString& mustBeUnset = command.getAttrString("condition-state-unset");
    if (!mustBeUnset.isEmpty() && (isStateActive(mustBeUnset) || isMorphing))
        return nullptr;
    const CFlexString eventName = command.getAttrString("run-event");
    if (!eventName.isEmpty()) {
        COwnedArray<CFlexString> targets;
        command.getAttrString("run-event-target").split(' ', targets, true, true);
        for (const CFlexString* path : targets) {
            CObject* target = findObject(*path);
            // Built anew for each target, so what one handler changes in the list does not reach
            // the next. Forwarded values are written last and replace a fixed parameter or
            // popup-tag of the same name.
            CAttrMap list;
            if (CObject* paramObject = command.findObject(command.getAttrString("run-event-params"))) {
                for (CObject* child : paramObject->getChildren()) {
                    if (!(child->getTag() == "ui:param-data"))
                        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewBaseState_runCommand_NoParamData Unexpected tag '%1', expected <param>.",
                                             child->getTag());
                    list.valueFor(child->getAttrString("attr")).setText(child->getAttrString("value"));
                }
                const CFlexString& popupTag = paramObject->getAttrString("popup-tag");
                if (!popupTag.isEmpty())
                    list.valueFor("popup-tag").setText(popupTag);
            }
            const CFlexString& forwarded = command.getAttrString("run-event-forward-params");
            // An event run without parameters has nothing to forward. A name missing from the
            // incoming map is left out, so a fixed parameter of that name survives.
            if (!forwarded.isEmpty() && parameters) {
                COwnedArray<CFlexString> names;
                forwarded.split(' ', names, true, true);
                for (const CFlexString* name : names)
                    if (const CAttrValue* incoming = parameters->findValue(*name))
                        list.valueFor(*name).assign(*incoming);
            }
            // A missing target is logged and skipped, not returned as an error, so the remaining
            // targets and the rest of the command still run.
            if (!target) {
                std::string line = "Target not found: '" + narrowForDebugLog(*path) + "' (command " +
                                   narrowForDebugLog(eventName) + ")";
                if (!getFullName().isEmpty())
                    line += " // " + narrowForDebugLog(getFullName());
                writeDebugLog(line.substr(0, 1279).c_str());
                continue;
            }
            // A bridged event is posted under this view's name and gives no result here; only the
            // direct call can stop the command with an error.
            if (command.getAttrBool("is-run-event-bridged"))
                target->postEvent(getFullName(), eventName, list);
            else if (CErrorChain* error = target->runEvent(eventName, list))
                return QLX_PASS_OBJ(error, getFullName());
        }
    }
    struct StateStep {
        const char* attr;
        CErrorChain* (CViewBaseState::*apply)(const CFlexString&, bool);
    };
    // The order is fixed: set, unset, toggle, each with its own applyStates pass. A command that
    // both sets and unsets "a" therefore leaves it unset.
    for (const StateStep& step : {StateStep{"set-state", &CViewBaseState::setState},
                                  StateStep{"unset-state", &CViewBaseState::unsetState},
                                  StateStep{"toggle-state", &CViewBaseState::toggleState}}) {
        const CFlexString names = command.getAttrString(step.attr);
        if (names.isEmpty())
            continue;
        auto* stateTarget = dynamic_cast<CViewBaseState*>(findObject(command.getAttrString("state-target")));
        // A target that is missing or has no state support is skipped silently, whereas set-attr
        // and toggle-attr below fall back to this view when theirs is not found.
        if (stateTarget)
            if (CErrorChain* error = (stateTarget->*step.apply)(names, false))
                return QLX_PASS_OBJ(error, getFullName());
    }
    const CFlexString setName = command.getAttrString("set-attr");
    if (!setName.isEmpty()) {
        CObject* target = findObject(command.getAttrString("set-attr-target"));
        if (CErrorChain* error = (target ? target : this)->setAttrText(setName, command.getAttrString("set-attr-value"), true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    const CFlexString toggleName = command.getAttrString("toggle-attr");
    if (!toggleName.isEmpty()) {
        CObject* target = findObject(command.getAttrString("toggle-attr-target"));
        if (!target)
            target = this;
        // Reads the attribute as a boolean and writes back 0 or 1, so any value that counts as
        // true becomes 0.
        if (CErrorChain* error = target->setAttrInt(toggleName, target->getAttrBool(toggleName.toLowBytes().c_str()) ? 0 : 1, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    const CFlexString& sharedPath = command.getAttrString("reset-shared-attr");
    if (!sharedPath.isEmpty())
        if (auto* shared = dynamic_cast<CSharedAttribute*>(findObject(sharedPath)))
            shared->storeValue(shared->getAttrString("def-value"));
    return nullptr;
}

} // namespace qlx
