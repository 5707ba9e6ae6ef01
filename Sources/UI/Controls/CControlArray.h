// CControlArray ("ui:control-array"): a view that makes one child control per element of a value
// ("object0", "object1" ... from the run-time template "object-tag") and keeps each child's index,
// title, value and value title in its attributes. The count follows the title list or the
// "ui-param-count" parameter, the values the "ui-param-values" parameter (or, in attribute mode,
// the array's own "object-value"), the value titles the dynamic list "object-value-list". A pick in
// a child's popup list comes back as "popup-result" and is written through the values parameter.
// The children belong to the tree; the array keeps references. User-interface thread only.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CTarget.h"
#include "UI/Binding/CUIParamUndoGroup.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Lists/CDynList.h"
#include "UI/Views/CView.h"

#include <cstdint>

namespace qlx {

class CParamInterfaceClient;
class CValueList;

class CControlArray : public CView, public CUIParamUpdateHandler {
public:
    CControlArray() = default;

    static void registerHandlers(CClassEventTable& table);

    // Reads the switches and the object tag (required).
    [[nodiscard]] CErrorChain* init() override;
    // Binds the title list, makes the first elements and raises "control-array-ready".
    [[nodiscard]] CErrorChain* initChilds() override;
    [[nodiscard]] CErrorChain* setDisabled(bool isDisabled) override;
    [[nodiscard]] CErrorChain* attrIsDisabled(CAttrValue& value) override;
    [[nodiscard]] CErrorChain* updateDisabledState() override;
    [[nodiscard]] CErrorChain* onPopupResult(CAttrMap& parameters) override;

    [[nodiscard]] virtual CErrorChain* attrElement(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrSelectedObject(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onObjectTitleListUpdate();
    [[nodiscard]] virtual CErrorChain* onObjectValueListUpdate();
    [[nodiscard]] virtual CErrorChain* onSetObjectValueByString(CAttrMap& parameters);
    // Switches element "object-index" between its default and the value it had before.
    [[nodiscard]] virtual CErrorChain* onToggleDefaultValue(CAttrMap& parameters);

    // The UI parameter part: the children "ui-param-count", "ui-param-selected-object" and
    // "ui-param-values" are kept by their short names.
    void onRegisterUIParam(CUIParam& param) override;
    void onUIParamActivated(CUIParam& param) override;
    void onUIParamDeactivated(CUIParam& param) override;
    [[nodiscard]] CErrorChain* onUIParamChange(CUIParam& param, std::int32_t elementOffset,
                                               std::int32_t elementCount) override;

    // Makes the number of elements count: new ones from the template, removed ones hidden at once
    // and destroyed later.
    [[nodiscard]] CErrorChain* createElements(std::int32_t count);
    // Refreshes "object-value", "object-value-title" and the "error" state of every element.
    [[nodiscard]] CErrorChain* updateElementValues();
    // The value of an element as an item index of the value list; -1 when unknown.
    std::int32_t getElementValue(std::int32_t index);
    [[nodiscard]] CErrorChain* applyDisabledState(bool isRequested);
    [[nodiscard]] CErrorChain* bindValueList();

    const CInlineArray<CView*>& getElements() const { return mElements; }
    std::int32_t getSelectedObject() const { return mSelectedObject; }

private:
    // The value list's item states of list key 0, listed once when there are none.
    static const CDynListItemStates* findValueStates(CDynList& list);
    // The view of an element that takes the state "error".
    static CView* findStateView(CView& element);

    std::int32_t mElement = 0;
    CTarget<CParamInterfaceClient*> mInterfaceClient;
    bool mIsAttrMode = false;
    bool mIsCallPopupResult = false;
    bool mIsDisableValuesUpdate = false;
    bool mIsIgnoreInactiveValues = false;
    bool mIsUniqueValuesOnly = false;
    CInlineArray<CView*> mElements;
    CFlexString mObjectTag;
    CTarget<CValueList*> mTitleList;
    CTarget<CDynListObject*> mValueList;
    bool mIsValueListBound = false;
    CUIParamUndoGroup mUndoGroup;
    // "element" -> element index -> the value before the last toggle to the default.
    CTreeMap<std::int32_t, CTreeMap<std::int32_t, double>> mToggleMemory;
    std::int32_t mSelectedObject = -1;
    CUIParam* mCountParam = nullptr;
    CUIParam* mSelectedObjectParam = nullptr;
    CUIParam* mValuesParam = nullptr;
    CFlexString mUnknownValueText;
    CFlexString mValueSeparator;
};

} // namespace qlx
