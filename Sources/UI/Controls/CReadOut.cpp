/*
 * Shows one element of a bound parameter as text, writes typed text back to it and lets the mouse
 * change it through an optional controller. Initialisation creates the parameter objects and the
 * controller, and registration callbacks store the parameters by name; only after the children are
 * set up is the element selected and the first text shown. Later parameter changes reread the
 * value, falling back to a default text and then to a second parameter. The element index, -1
 * until selected, governs both the text and the enabled state.
 */
#include "UI/Controls/CReadOut.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CUIParamController.h"

namespace qlx {

void CReadOut::registerHandlers(CClassEventTable& table)
{
    CTextView::registerHandlers(table);
    table.addAttr<&CReadOut::attrElement>("element");
}

CErrorChain* CReadOut::init()
{
    if (CErrorChain* error = CTextView::init())
        return QLX_PASS_OBJ(error, getFullName());
    // Resetting to -1 makes the first setElement from initChilds count as a change, so the text
    // and the enabled state get their first update.
    mElement = -1;
    mHasSharedAttribute = !getAttrString("shared-attribute").isEmpty();
    mIsDragDisabled = getAttrBool("is-ui-param-controller-drag-disabled");
    if (!getAttrString("bridge").isEmpty() || mHasSharedAttribute) {
        if (CErrorChain* error = CUIParam::createForOwner(*this))
            return QLX_PASS_OBJ(error, getFullName());
        if (getAttrBool("needs-ui-param-controller"))
            if (CErrorChain* error = createController())
                return QLX_PASS_OBJ(error, getFullName());
    }
    const CFlexString& defaultBridge = getAttrString("bridge-def");
    // The fallback parameter has its own bridge but shares the group selector, so both follow the
    // same group choice.
    if (!defaultBridge.isEmpty()) {
        CAttrMap attributes;
        attributes.valueFor("bridge").setText(defaultBridge);
        attributes.valueFor("group-selector").setText(getAttrString("group-selector"));
        CUIParam* param = nullptr;
        if (CErrorChain* error =
                createChild(param, getAttrString("ui-param-tag"), "ui-param-def", false, &attributes, nullptr))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

CErrorChain* CReadOut::createController()
{
    CAttrMap attributes;
    attributes.valueFor("is-vertical").setInt(getAttrBool("is-vertical-controller") ? 1 : 0);
    // The controller is given the parameter by its full name, so the parameter has to be created
    // first.
    attributes.valueFor("ui-param").setText(mUIParam ? mUIParam->getFullName() : getEmptyString());
    attributes.valueFor("update-fps").setDouble(getAttrDouble("update-fps"));
    CObject* child = nullptr;
    if (CErrorChain* error = createChild(child, getAttrString("ui-param-controller-tag"), "ui-param-controller", false,
                                         &attributes, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    // The tag comes from an attribute. If it yields an object of another class, the pointer is
    // null and the wheel changes no value.
    mController = dynamic_cast<CUIParamController*>(child);
    return nullptr;
}

CErrorChain* CReadOut::initChilds()
{
    if (CErrorChain* error = CTextView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setElement(getAttrInt("element")))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOut::attrElement(CAttrValue& value) { return setElement(value.getInt()); }

CErrorChain* CReadOut::setElement(int32_t element)
{
    // Without a parameter the element is not even stored, so it stays at -1.
    if (!mUIParam || element == mElement)
        return nullptr;
    mElement = element;
    if (CErrorChain* error = updateEnabled())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = onUIParamChange(*mUIParam, 0, 0))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOut::updateEnabled()
{
    const bool isInactive = mUIParam && !mUIParam->checkActive();
    if (CErrorChain* error = setDisabled(isInactive || mElement < 0))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Parameters are told apart by their short names, which must match the child names used at
// creation; others are ignored.
void CReadOut::onRegisterUIParam(CUIParam& param)
{
    CFlexString name;
    param.getShortName(name);
    if (name == "ui-param")
        mUIParam = &param;
    else if (name == "ui-param-def")
        mUIParamDef = &param;
}

void CReadOut::onUIParamActivated(CUIParam& param)
{
    if (&param == mUIParam)
        logAndDiscardError(updateEnabled());
}

void CReadOut::readText(CUIParam* param, CFlexString& text) const
{
    text = CFlexString();
    if (param && mElement != -1)
        param->getValueText(mElement, text);
}

// The arguments are not used: any change rereads the whole text. The order is the parameter's own
// text, then "default-value", then the fallback parameter.
CErrorChain* CReadOut::onUIParamChange(CUIParam&, int32_t, int32_t)
{
    readText(mUIParam, mValueText);
    if (mValueText.isEmpty()) {
        mValueText = getAttrString("default-value");
        if (mValueText.isEmpty())
            readText(mUIParamDef, mValueText);
    }
    if (CErrorChain* error = setAttrLiteral("title", mValueText, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Text left empty by the user is replaced by "default-value" before it is compared or stored.
CErrorChain* CReadOut::sendTextChanged()
{
    CFlexString edited = getWrapper()->getParagraph(0).mStoredText;
    if (mUIParam) {
        CFlexString current;
        readText(mUIParam, current);
        if (edited.isEmpty())
            edited = getAttrString("default-value");
        CFlexString shown = current;
        if (shown.isEmpty())
            readText(mUIParamDef, shown);
        // The title first returns to the stored value, so typed text that the parameter does not
        // take over does not stay on display.
        if (CErrorChain* error = setAttrLiteral("title", shown, true))
            return QLX_PASS_OBJ(error, getFullName());
        // Compared with the parameter's own text, not the fallback shown. If the own text is empty
        // and the fallback shows "Init", typing "Init" still stores it.
        if (!(edited == current)) {
            mUIParam->beginEdit(false, -1, nullptr, false);
            mUIParam->setValueText(mElement, edited);
            mUIParam->endEdit();
        }
    } else if (!mHasSharedAttribute) {
        if (CErrorChain* error = setAttrLiteral("title", edited, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    if (CErrorChain* error = CTextView::sendTextChanged())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Press, move and release form one change on the controller: started here for the current element,
// advanced by each move and finished on release. In all three the controller acts before the base
// class handles the event.
CErrorChain* CReadOut::onMousePress(CAttrMap& parameters)
{
    if (isDragging())
        mController->startChange(1, mElement, 1, nullptr);
    if (CErrorChain* error = CTextView::onMousePress(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOut::onMouseMove(CAttrMap& parameters)
{
    if (isDragging())
        mController->advanceChange(parameters.valueFor("is-shift").getBool(), false, true);
    if (CErrorChain* error = CTextView::onMouseMove(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOut::onMouseRelease(CAttrMap& parameters)
{
    if (isDragging())
        mController->finishChange();
    if (CErrorChain* error = CTextView::onMouseRelease(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// A wheel turn is applied in a single call and needs no started change.
CErrorChain* CReadOut::onMouseWheel(CAttrMap& parameters)
{
    if (mController)
        mController->changeValuesBy(parameters.valueFor("delta").getDouble(), mElement, 1,
                                    parameters.valueFor("is-shift").getBool());
    if (CErrorChain* error = CTextView::onMouseWheel(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
