// CDynListValueList ("ui:dynlist-value-list"): presents a CValueList as a dynamic list of one list
// (key 0). An entry ending in the list's separator and a whole number stands for that number, any
// other entry for its index; the title is the part before the last separator. Follows the value
// list's "values-changed" and sends "dynamic-list-updated". Holds a reference only; user-interface
// thread only.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Lists/CDynList.h"

namespace qlx {

class CValueList;

class CDynListValueList : public CDynListObject {
public:
    CDynListValueList() = default;

    static void registerHandlers(CClassEventTable& table);

    // Binds the value list named by "value-list" and follows its changes.
    [[nodiscard]] CErrorChain* init() override;
    // Empties every item state and sends "dynamic-list-updated".
    [[nodiscard]] virtual CErrorChain* onValuesChanged();

    void getItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles) override;

    // Points reference at the list named by the control's attribute attributeName: a dynamic list
    // as it is, a CValueList wrapped in a new child "dynlist-value-list" of the control made from
    // the template its attribute "dynlist-value-list-tag" names. changeEvent (may be empty) of the
    // control runs now and on every "dynamic-list-updated" of the list. With required, no list
    // there is an error.
    [[nodiscard]] static CErrorChain* bindDynList(CObject& control, CTarget<CDynListObject*>& reference,
                                                  const char* attributeName, const CFlexString& changeEvent,
                                                  bool required);

private:
    CTarget<CValueList*> mValueList;
};

} // namespace qlx
