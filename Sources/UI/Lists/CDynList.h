// CDynList: the interface through which list views, popup lists, drop-down buttons and control
// arrays get their items. One list can be a tree of lists: each has an integer key, and an item may
// open a sub-list whose key the list computes. Besides the titles (text mark-up), a list keeps a
// state per item (the number the item stands for, and whether it is unavailable), recorded by the
// implementations while they list. Owns the item-state map; user-interface thread only.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CCheckedObject.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CObject.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

// The separator line of lists.
inline constexpr const char* kListSeparatorTitle = "[IMG=is.button#HR:Action]";
// The marker in front of the title of an unavailable item.
inline constexpr const char* kUnavailableMarker = "[N/A]";

// False for the separator line and for a title beginning with the unavailable marker.
bool isSelectableItemTitle(const CFlexString& title);

struct CDynListItemState {
    std::int32_t value = -1; // -1: the item stands for no number
    bool isUnavailable = false;
};

using CDynListItemStates = CTreeMap<std::int32_t, CDynListItemState>; // by item index

class CDynList : public CCheckedObject {
public:
    CDynList() = default;
    CDynList(const CDynList&) = delete;
    CDynList& operator=(const CDynList&) = delete;

    // The current item of the list, or -1.
    virtual std::int32_t getSelectedIndex(std::int32_t listKey);
    // The attributes a client merges into the event it sends when the item is picked; the
    // default empties them.
    [[nodiscard]] virtual CErrorChain* getItemParams(std::int32_t listKey, std::int32_t itemIndex, CAttrMap& params);
    // The key of the sub-list an item opens, -1 for none; the default has only the top list 0
    // (parent -1).
    virtual std::int32_t getListKey(std::int32_t parentListKey, std::int32_t parentItem);
    // Appends one title per item of the list.
    virtual void getItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles) = 0;
    // Lists the key once and drops the titles, so that the states are recorded.
    virtual void updateItemStates(std::int32_t listKey);

    // The titles of the key afresh: titles and the key's states are emptied first (the key keeps
    // its entry of states, empty when the titles set none).
    void collectItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles);
    std::int32_t getItemCount(std::int32_t listKey);
    // Empty for an index outside the list.
    CFlexString getItemTitle(std::int32_t listKey, std::int32_t index);

    // Item states: made with their defaults on first use; null when the key has none.
    CDynListItemState& getItemState(std::int32_t listKey, std::int32_t itemIndex);
    const CDynListItemStates* findItemStates(std::int32_t listKey) const;
    void clearItemStates(std::int32_t listKey);
    void clearAllItemStates() { mItemStates.clear(); }

private:
    CTreeMap<std::int32_t, CDynListItemStates> mItemStates;
};

// An object of the trees that offers a dynamic list: the class controls look up by path.
class CDynListObject : public CObject, public CDynList {
public:
    CDynListObject() = default;
};

} // namespace qlx
