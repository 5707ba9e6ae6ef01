/*
 * Builds a set of child views, one for each object, and keeps the value, title and error state
 * shown by each in step with a parameter or with the control's own attribute. The number of
 * children comes from a title list, a count parameter or a fixed attribute, and createElements
 * grows or shrinks the set to match. Values reach the children through updateElementValues, which
 * turns each parameter value into an item of a shared value list; onPopupResult goes the other way
 * and writes the picked item back. Children can be made only after init has read their tag, and
 * value refreshes do nothing until the control is loaded.
 */
#include "UI/Controls/CControlArray.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CDynListValueList.h"
#include "UI/Lists/CValueList.h"

#include <string>

namespace qlx {

namespace {

// Parameter values are doubles; the first of the element's values is rounded with halves away from
// zero, so 2.5 gives 3 and -2.5 gives -3.
std::int32_t firstValue(CUIParam& param, std::int32_t element)
{
    return std::int32_t(roundHalfAway(param.getValues(element)[0]));
}

// The title shown for an item: without the unavailable marker, cut before the last separator.
CFlexString valueTitle(const CFlexString& title, const CFlexString& separator)
{
    // A title that isn't selectable carries a five-character marker in front, which is cut off
    // here.
    CFlexString text = isSelectableItemTitle(title) ? title : title.substring(5);
    if (separator.isEmpty())
        return text;
    // The search uses the separator's own character width. With "/" as separator, "A/B/C" becomes
    // "A/B"; a title without the separator is returned whole.
    const int position = separator.isWide() ? text.findLastTextW(separator.textW(), separator.length())
                                            : text.findLastTextA(separator.textA(), separator.length());
    return position < 0 ? text : text.substring(0, position);
}

} // namespace

void CControlArray::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CControlArray::attrElement>("element");
    table.addAttr<&CControlArray::attrSelectedObject>("selected-object");
    table.addEvent<&CControlArray::onObjectTitleListUpdate>("object-title-list-update");
    table.addEvent<&CControlArray::onObjectValueListUpdate>("object-value-list-update");
    table.addEvent<&CControlArray::onSetObjectValueByString>("set-object-value-by-string");
    table.addEvent<&CControlArray::onToggleDefaultValue>("toggle-default-value");
}

CErrorChain* CControlArray::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mInterfaceClient.init(*this, CFlexString(), CFlexString(), nullptr, "interface-client");
    // The client is optional. Without one the undo group stays unconnected, and onPopupResult
    // checks for that before it groups edits.
    if (CParamInterfaceClient* client = mInterfaceClient.resolve())
        mUndoGroup.setClient(client);
    mIsAttrMode = getAttrBool("is-attr-mode");
    mIsCallPopupResult = getAttrBool("is-call-popup-result");
    mIsDisableValuesUpdate = getAttrBool("is-disable-values-update");
    mIsIgnoreInactiveValues = getAttrBool("is-ignore-inactive-values");
    mIsUniqueValuesOnly = getAttrBool("is-unique-values-only");
    mUnknownValueText = getAttrString("unknown-value-char");
    mValueSeparator = getAttrString("value-separator-char");
    mObjectTag = getAttrString("object-tag");
    // createElements makes every child from this tag, so an empty one stops the control here,
    // before any child is attempted.
    if (mObjectTag.isEmpty())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CControlArray_init_NoTag Object tag not defined.");
    return nullptr;
}

CErrorChain* CControlArray::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mTitleList.init(*this, CFlexString(), CFlexString(), nullptr, "object-title-list");
    mTitleList.addEventLink("values-changed", "object-title-list-update");
    // With a count parameter and no title list, the parameter's changes make the elements.
    std::int32_t count = -1;
    // The title list takes precedence over the other sources. A count of -1 means that none is
    // known yet, so no elements are made here and onUIParamChange does it when the count parameter
    // reports its value.
    if (CValueList* titles = mTitleList.resolve())
        count = titles->getTitles().count();
    else if (!mCountParam)
        count = getAttrInt("object-count");
    if (count != -1)
        if (CErrorChain* error = createElements(count))
            return QLX_PASS_OBJ(error, getFullName());
    // Sent last, so that listeners find the elements created above already in place.
    if (CErrorChain* error = sendEvent("control-array-ready"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CControlArray::attrElement(CAttrValue& value)
{
    // Selects which set of remembered values onToggleDefaultValue works with; the elements
    // themselves aren't refreshed.
    mElement = value.getInt();
    return nullptr;
}

CErrorChain* CControlArray::attrSelectedObject(CAttrValue& value)
{
    // Once a parameter supplies the selection, the attribute is ignored and can't overwrite it.
    if (!mSelectedObjectParam)
        mSelectedObject = value.getInt();
    return nullptr;
}

// Parameters are recognised by the last part of their dotted name, so "a.b.ui-param-count" is
// taken as the count. A name without a dot is compared whole, and other names are ignored. Only a
// pointer is kept, so the parameter must stay alive while this control uses it.
void CControlArray::onRegisterUIParam(CUIParam& param)
{
    const CFlexString& fullName = param.getFullName();
    const int dot = fullName.findLastTextA(".", 1);
    const CFlexString name = dot < 0 ? fullName : fullName.substring(dot + 1);
    if (name == "ui-param-count")
        mCountParam = &param;
    else if (name == "ui-param-selected-object")
        mSelectedObjectParam = &param;
    else if (name == "ui-param-values")
        mValuesParam = &param;
}

void CControlArray::onUIParamActivated(CUIParam&)
{
    // This callback can't return an error, so the error is logged and discarded here.
    CErrorChain* error = applyDisabledState(getAttrBool("is-disabled"));
    logError(error);
    discardError(error);
}

// Both directions share one path because the state is worked out afresh from all registered
// parameters, not from the one that changed.
void CControlArray::onUIParamDeactivated(CUIParam& param) { onUIParamActivated(param); }

// The parameter is identified by address, so one that onRegisterUIParam didn't recognise has no
// effect. A new count resizes the set, a new selection is only stored, and new values refresh
// every element.
CErrorChain* CControlArray::onUIParamChange(CUIParam& param, std::int32_t, std::int32_t)
{
    if (&param == mCountParam) {
        if (CErrorChain* error = createElements(firstValue(param, 0)))
            return QLX_PASS_OBJ(error, getFullName());
    } else if (&param == mSelectedObjectParam) {
        mSelectedObject = firstValue(param, 0);
    } else if (&param == mValuesParam) {
        if (CErrorChain* error = updateElementValues())
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

CErrorChain* CControlArray::attrIsDisabled(CAttrValue& value)
{
    if (CErrorChain* error = applyDisabledState(value.getBool()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The control is disabled when asked to be or when at least one registered parameter is inactive.
// A request to enable it therefore has no effect while, say, the count parameter is inactive;
// parameters that were never registered don't count.
CErrorChain* CControlArray::applyDisabledState(bool isRequested)
{
    bool isDisabled = isRequested;
    for (CUIParam* param : {mCountParam, mSelectedObjectParam, mValuesParam})
        if (!isDisabled && param && !param->checkActive())
            isDisabled = true;
    if (CErrorChain* error = setDisabled(isDisabled))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CControlArray::setDisabled(bool isDisabled)
{
    if (CErrorChain* error = CView::setDisabled(isDisabled))
        return QLX_PASS_OBJ(error, getFullName());
    // Value titles are blank while disabled, so they must be rewritten whenever the state changes.
    if (CErrorChain* error = updateElementValues())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CControlArray::updateDisabledState()
{
    if (CErrorChain* error = CView::updateDisabledState())
        return QLX_PASS_OBJ(error, getFullName());
    // updateElementValues reads the state of the whole tree, so the base class has to update it
    // first.
    if (CErrorChain* error = updateElementValues())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Returns the states already held for the list's entry 0, or has the list build them and looks
// again. The result can still be null, so callers must check it.
const CDynListItemStates* CControlArray::findValueStates(CDynList& list)
{
    if (const CDynListItemStates* states = list.findItemStates(0))
        return states;
    list.updateItemStates(0);
    return list.findItemStates(0);
}

// The error state may belong to a view inside the element, named by a path attribute. If the path
// finds nothing, or something that isn't a view, the element itself carries the state.
CView* CControlArray::findStateView(CView& element)
{
    auto* view = dynamic_cast<CView*>(element.findObject(element.getAttrString("object-state-path")));
    return view ? view : &element;
}

// Returns the item an element should show, or -1 when there is none. The parameter's minimum is
// subtracted first, then the item whose state holds that difference is looked up. With a minimum
// of 10 and a value of 13 the difference is 3; if item 5 has state value 3, the result is 5.
// Without a list the difference itself is returned.
std::int32_t CControlArray::getElementValue(std::int32_t index)
{
    // In attribute mode the value is the control's own, so every index gives the same result.
    if (mIsAttrMode)
        return getAttrInt("object-value");
    if (!mValuesParam)
        return -1;
    const std::int32_t difference =
        firstValue(*mValuesParam, index) - std::int32_t(roundHalfAway(mValuesParam->getMinValue(0)));
    CDynListObject* list = mValueList.resolve();
    if (!list)
        return difference;
    const CDynListItemStates* states = findValueStates(*list);
    if (!states)
        return -1;
    for (const auto& state : *states)
        if (state.value.value == difference)
            return state.key;
    return -1;
}

CErrorChain* CControlArray::bindValueList()
{
    // Bound once: a binding runs the change event, whose refresh would bind again while no list
    // is there. An attribute-bound reference still finds a dynamic list that appears later.
    if (mIsValueListBound || mValueList.resolve())
        return nullptr;
    mIsValueListBound = true;
    if (CErrorChain* error =
            CDynListValueList::bindDynList(*this, mValueList, "object-value-list", "object-value-list-update", false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CControlArray::updateElementValues()
{
    // Attribute and parameter changes can arrive during loading; they are skipped until the
    // control is loaded.
    if (getLoadState() < kStateLoaded)
        return nullptr;
    if (CErrorChain* error = bindValueList())
        return QLX_PASS_OBJ(error, getFullName());
    // Leaves the elements showing what they last had, instead of refreshing them from a missing or
    // inactive parameter.
    if (mIsIgnoreInactiveValues && (!mValuesParam || !mValuesParam->checkActive()))
        return nullptr;
    COwnedArray<CFlexString> titles;
    CDynListObject* list = mValueList.resolve();
    // Titles are collected once for all elements; without a list the array stays empty.
    if (list)
        list->collectItemTitles(0, titles);
    const bool isDisabled = isDisabledInTree();
    for (std::int32_t index = 0; index < mElements.count(); ++index) {
        CView* element = mElements[index];
        const std::int32_t value = getElementValue(index);
        if (CErrorChain* error = element->setAttrInt("object-value", value, true))
            return QLX_PASS_OBJ(error, getFullName());
        // A drop-down element steps its list (wheel, extra buttons) from the item it shows.
        if (CErrorChain* error = element->setAttrInt("selected-item", value, true))
            return QLX_PASS_OBJ(error, getFullName());
        CFlexString text = mUnknownValueText;
        // A value of -1, or one past the last title, keeps the unknown-value text and so leads to
        // the error state below.
        if (list && value >= 0 && value < titles.count())
            text = valueTitle(*titles[value], mValueSeparator);
        CView* stateView = findStateView(*element);
        // A disabled element shows no title, and its error state is left as it was. Otherwise the
        // comparison is by text, so a title equal to the unknown-value text is also marked as an
        // error.
        if (isDisabled) {
            text = "";
        } else if (text == mUnknownValueText) {
            if (CErrorChain* error = stateView->setState("error", false))
                return QLX_PASS_OBJ(error, getFullName());
        } else if (CErrorChain* error = stateView->unsetState("error", false)) {
            return QLX_PASS_OBJ(error, getFullName());
        }
        if (CErrorChain* error = element->setAttrText("object-value-title", text, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

CErrorChain* CControlArray::createElements(std::int32_t count)
{
    // A negative count makes no elements.
    count = count < 0 ? 0 : count;
    const std::int32_t existing = mElements.count();
    if (count == existing)
        return nullptr;
    // Only the missing elements are added; those already there keep their views and attributes.
    // The value list is bound first so that its titles are available for the new ones.
    if (count > existing) {
        CValueList* titleList = mTitleList.resolve();
        if (CErrorChain* error = bindValueList())
            return QLX_PASS_OBJ(error, getFullName());
        COwnedArray<CFlexString> valueTitles;
        CDynListObject* valueList = mValueList.resolve();
        if (valueList)
            valueList->collectItemTitles(0, valueTitles);
        const bool isDisabled = isDisabledInTree();
        for (std::int32_t index = existing; index < count; ++index) {
            // The starting attributes are gathered here and handed to createChild together with
            // the tag and name.
            CAttrMap pending;
            pending.valueFor("object-index").setInt(index);
            // A one-based counterpart of the index: the first element has index 0 here and 1 in
            // this attribute.
            pending.valueFor("object-index-incr").setInt(index + 1);
            // A title list shorter than the requested count leaves the remaining elements with the
            // unknown-value text.
            pending.valueFor("object-title")
                .setText(titleList && index < titleList->getTitles().count() ? *titleList->getTitles()[index]
                                                                            : mUnknownValueText);
            const std::int32_t value = getElementValue(index);
            pending.valueFor("object-value").setInt(value);
            pending.valueFor("selected-item").setInt(value);
            const bool hasValueTitle = !isDisabled && value >= 0 && value < valueTitles.count();
            pending.valueFor("object-value-title")
                .setText(isDisabled ? CFlexString() : hasValueTitle ? *valueTitles[value] : mUnknownValueText);
            if (valueList)
                pending.valueFor("object-value-list").setText(valueList->getFullName());
            // Children are named by their index: "object0", "object1" and so on.
            CFlexString name("object");
            name.appendChars(std::to_string(index).c_str());
            CView* element = nullptr;
            if (CErrorChain* error = createChild(element, mObjectTag, name, true, &pending, nullptr))
                return QLX_PASS_OBJ(error, getFullName());
            mElements.append(element);
            if (!hasValueTitle)
                if (CErrorChain* error = findStateView(*element)->setState("error", true))
                    return QLX_PASS_OBJ(error, getFullName());
        }
    } else {
        // All surplus elements are hidden before the first one is released.
        for (std::int32_t index = count; index < existing; ++index)
            if (CErrorChain* error = mElements[index]->setAttrInt("is-hidden", 1, true))
                return QLX_PASS_OBJ(error, getFullName());
        // Removal runs from the end so that the indices still to be visited stay valid: going from
        // 5 elements to 3 removes index 4, then 3. Each view is released before its pointer leaves
        // the array.
        for (std::int32_t index = existing - 1; index >= count; --index) {
            mElements[index]->releaseBridged();
            mElements.removeAt(index);
        }
    }
    // The number of children has changed, so the area is queued for a new layout. It can lack a
    // solver, or not exist yet, and then nothing is queued.
    if (mArea && mArea->getSolver())
        mArea->getSolver()->queueChangedArea(mArea);
    return nullptr;
}

CErrorChain* CControlArray::onObjectTitleListUpdate()
{
    CValueList* titleList = mTitleList.resolve();
    if (!titleList)
        return nullptr;
    const COwnedArray<CFlexString>& titles = titleList->getTitles();
    // The set is resized first so that there is an element for each title. createElements titles
    // only the elements it adds, so the loop below rewrites the titles of the older ones as well.
    if (CErrorChain* error = createElements(titles.count()))
        return QLX_PASS_OBJ(error, getFullName());
    for (std::int32_t index = 0; index < mElements.count(); ++index)
        if (CErrorChain* error = mElements[index]->setAttrText(
                "object-title", index < titles.count() ? *titles[index] : mUnknownValueText, true))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// A changed list can give the same stored values other items and titles. Attribute mode refreshes
// directly; otherwise the update is passed on as a change of the values parameter, and without
// that parameter nothing happens.
CErrorChain* CControlArray::onObjectValueListUpdate()
{
    if (mIsAttrMode) {
        if (CErrorChain* error = updateElementValues())
            return QLX_PASS_OBJ(error, getFullName());
    } else if (mValuesParam) {
        if (CErrorChain* error = onUIParamChange(*mValuesParam, 0, 0))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

CErrorChain* CControlArray::onSetObjectValueByString(CAttrMap& parameters)
{
    // The request may come before the first refresh has bound the list.
    if (CErrorChain* error = bindValueList())
        return QLX_PASS_OBJ(error, getFullName());
    CDynListObject* list = mValueList.resolve();
    if (!list)
        return nullptr;
    const CFlexString& wanted = parameters.valueFor("string").getText();
    COwnedArray<CFlexString> titles;
    list->collectItemTitles(0, titles);
    // The whole title must match, including any part that valueTitle would cut off for display.
    // The first match wins and its position is stored; with no match the attribute keeps its
    // value.
    for (std::int32_t index = 0; index < titles.count(); ++index)
        if (*titles[index] == wanted) {
            if (CErrorChain* error = setAttrInt("object-value", index, true))
                return QLX_PASS_OBJ(error, getFullName());
            break;
        }
    if (CErrorChain* error = updateElementValues())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Switches one element between its default and the last other value it had. With a default of 0
// and a current value of 5, the first call remembers 5 and sets 0, and the next finds the default
// and restores 5. The memory is kept separately for each value of mElement.
CErrorChain* CControlArray::onToggleDefaultValue(CAttrMap& parameters)
{
    if (!mValuesParam)
        return nullptr;
    const std::int32_t index = parameters.valueFor("object-index").getInt();
    // An index outside the elements names nothing to toggle (and must not grow the memory).
    if (index < 0 || index >= mElements.count())
        return nullptr;
    CTreeMap<std::int32_t, double>& memory = mToggleMemory.findOrInsert(mElement)->value;
    // Gaps up to this index are filled with defaults, while values already remembered are kept.
    // This guarantees that the lookup below finds an entry, and that toggling an element already
    // at its default, with nothing remembered, leaves it there.
    for (std::int32_t filled = 0; filled <= index; ++filled)
        if (!memory.find(filled))
            memory.findOrInsert(filled)->value = mValuesParam->getDefaultValue(filled, 0);
    const double current = mValuesParam->getValues(index)[0];
    const double defaultValue = mValuesParam->getDefaultValue(index, 0);
    double& remembered = memory.find(index)->value;
    double next = defaultValue;
    // The comparison allows for small floating-point differences, so a value that is almost the
    // default counts as the default.
    if (isNearlyEqual(current, defaultValue)) {
        next = remembered;
    } else {
        remembered = current;
    }
    mValuesParam->setValues(index, {next, 0, 0, 0});
    return nullptr;
}

CErrorChain* CControlArray::onPopupResult(CAttrMap& parameters)
{
    const bool combine = parameters.valueFor("combine-changes").getBool();
    // Element 0 is used when the source can't be found. A source with a negative index isn't one
    // of the elements, and its result is dropped.
    std::int32_t element = 0;
    if (CObject* source = findObject(parameters.valueFor("source").getText())) {
        element = source->getAttrInt("object-index");
        if (element < 0)
            return nullptr;
    }
    std::int32_t index = parameters.valueFor("index").getInt();
    CDynListObject* list = mValueList.resolve();
    // This reverses the lookup in getElementValue: the picked item is replaced by its state value.
    // An item without a state, or with state value -1, keeps its own index.
    if (list)
        if (const CDynListItemStates* states = findValueStates(*list))
            if (const auto* state = states->find(index); state && state->value.value != -1)
                index = state->value.value;
    // The attribute is stored before the refresh, because the refresh reads it back through
    // getElementValue. The parameter map then gains the value and its title, so the command
    // receives both.
    if (mIsAttrMode) {
        if (CErrorChain* error = setAttrInt("object-value", index, true))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = updateElementValues())
            return QLX_PASS_OBJ(error, getFullName());
        parameters.valueFor("object-value").setInt(index);
        parameters.valueFor("object-value-string").setText(list ? list->getItemTitle(0, index) : CFlexString());
        if (CErrorChain* error = runCommand("popup-result", &parameters))
            return QLX_PASS_OBJ(error, getFullName());
    }
    if (mValuesParam && !mIsDisableValuesUpdate) {
        // Adds back the minimum that getElementValue subtracts: a state value of 3 with a minimum
        // of 10 is written as 13.
        const double value = index + double(roundHalfAway(mValuesParam->getMinValue(0)));
        // Without an interface client the group has no record to collect into: a plain gesture.
        const bool isGrouped = combine && mUndoGroup.hasClient();
        // Either way the edit is opened before the first write and closed after the last, so the
        // changes to other elements made for uniqueness belong to the same edit.
        if (isGrouped) {
            mUndoGroup.restart();
            mUndoGroup.addParam(*mValuesParam);
        } else {
            mValuesParam->beginEdit(false, -1, nullptr, false);
        }
        mValuesParam->setValues(element, {value, 0, 0, 0});
        // Other elements holding the value just written are set to 0. With values 4, 7 and 2,
        // picking 7 for the first element leaves 7, 0 and 2.
        if (mIsUniqueValuesOnly)
            for (std::int32_t other = 0; other < mElements.count(); ++other)
                if (other != element && isNearlyEqual(mValuesParam->getValues(other)[0], value))
                    mValuesParam->setValues(other, {0, 0, 0, 0});
        if (isGrouped)
            mUndoGroup.finish(CFlexString());
        else
            mValuesParam->endEdit(false);
    }
    if (mIsCallPopupResult)
        if (CErrorChain* error = runCommand("popup-result", &parameters))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
