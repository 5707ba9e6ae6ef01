/*
 * Provides the default behaviour of a list that gets its titles from getItemTitles, and keeps item
 * states by list key and then item index. Counts and single titles are not cached: each request
 * lists the titles again. collectItemTitles empties a key's states before listing, getItemState
 * creates missing entries, and findItemStates only looks them up.
 */
#include "UI/Lists/CDynList.h"

namespace qlx {

bool isSelectableItemTitle(const CFlexString& title)
{
    return title != kListSeparatorTitle && !title.startsWith(kUnavailableMarker);
}

std::int32_t CDynList::getSelectedIndex(std::int32_t) { return -1; }

CErrorChain* CDynList::getItemParams(std::int32_t, std::int32_t, CAttrMap& params)
{
    params.clear();
    return nullptr;
}

std::int32_t CDynList::getListKey(std::int32_t parentListKey, std::int32_t) { return parentListKey == -1 ? 0 : -1; }

void CDynList::updateItemStates(std::int32_t listKey)
{
    // The titles are dropped; the listing is run for the states it may record on the way.
    COwnedArray<CFlexString> titles;
    getItemTitles(listKey, titles);
}

void CDynList::collectItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles)
{
    titles.clear();
    // Emptied, not removed: the key's states are being listed, and a reader that finds no entry
    // would list the titles once more to make one.
    mItemStates.findOrInsert(listKey)->value.clear();
    getItemTitles(listKey, titles);
}

std::int32_t CDynList::getItemCount(std::int32_t listKey)
{
    COwnedArray<CFlexString> titles;
    getItemTitles(listKey, titles);
    return titles.count();
}

CFlexString CDynList::getItemTitle(std::int32_t listKey, std::int32_t index)
{
    COwnedArray<CFlexString> titles;
    getItemTitles(listKey, titles);
    // An index out of range gives an empty title.
    return index >= 0 && index < titles.count() ? *titles[index] : CFlexString();
}

CDynListItemState& CDynList::getItemState(std::int32_t listKey, std::int32_t itemIndex)
{
    return mItemStates.findOrInsert(listKey)->value.findOrInsert(itemIndex)->value;
}

const CDynListItemStates* CDynList::findItemStates(std::int32_t listKey) const
{
    const auto* node = mItemStates.find(listKey);
    return node ? &node->value : nullptr;
}

void CDynList::clearItemStates(std::int32_t listKey) { mItemStates.eraseKey(listKey); }

} // namespace qlx
