// CParamGroupSelector ("ui:param-group-selector"): decides which parameter group the user
// interface shows and edits and announces it with "group-change". The group comes from its child
// ".ui-param-group" while that is usable, else from "group-index"; a value list of active groups
// (items "Side;3": group index 2) restricts it. User-interface thread only.
#pragma once

#include "Core/Objects/CObject.h"
#include "Core/Objects/CTarget.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Binding/CUIParamUpdateHandler.h"

#include <cstdint>

namespace qlx {

class CValueList;

class CParamGroupSelector : public CObject, public CUIParamUpdateHandler {
public:
    CParamGroupSelector() = default;

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    [[nodiscard]] virtual CErrorChain* attrGroupIndex(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onUpdateGroupCount();
    [[nodiscard]] CErrorChain* onUIParamUpdate(const CUIParamUpdateInfo& info) override;

    // The current group, -1 before anything chose one.
    std::int32_t getGroupIndex();
    [[nodiscard]] CErrorChain* setGroupIndex(std::int32_t index);
    // Raises "group-change" when the group differs from the one announced last.
    [[nodiscard]] CErrorChain* updateGroup();
    // The group of an item "name;number" (number 1-based): 0 without ";", -1 for no number.
    static std::int32_t getItemGroup(const CFlexString& item);

private:
    std::int32_t mGroupSlotId = -1;
    std::int32_t mLastGroup = -1;
    std::int32_t mGroupIndex = -1;
    CTarget<CParamInterfaceClient*> mInterfaceClient;
    CTarget<CValueList*> mActiveGroupsList;
};

} // namespace qlx
