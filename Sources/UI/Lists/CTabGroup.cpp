/*
 * Keeps the focus order of a tab group in a value list shared by its views under their common root
 * view. Joining appends a view's full name, leaving takes it out, and a search steps through the
 * names and looks each view up again. No pointer to the list or to other views is kept between
 * calls, so each call finds the list by its path.
 */
#include "UI/Lists/CTabGroup.h"

#include "Core/Errors/DebugLog.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"
#include "UI/Views/CView.h"

namespace qlx {

CFlexString CTabGroup::listPath(const CFlexString& groupName)
{
    if (groupName.isEmpty())
        return CFlexString();
    // The group "main.left" gives ".tab-group-value-list-main--left". Names that differ only in
    // the replaced characters lead to the same list.
    CFlexString name = groupName;
    name.replaceAll(".", "--");
    name.replaceAll("#", "--");
    CFlexString path(".tab-group-value-list-");
    path.append(name);
    return path;
}

CValueList* CTabGroup::findList(const CView& view) const
{
    const CObject* root = view.mRootView;
    return root && isJoined() ? dynamic_cast<CValueList*>(root->findObject(mListPath)) : nullptr;
}

CErrorChain* CTabGroup::join(CView& view, const CFlexString& groupName, const CFlexString& listTemplate)
{
    mListPath = listPath(groupName);
    if (!isJoined() || !view.mRootView)
        return nullptr;
    CValueList* list = findList(view);
    if (!list) {
        CObject* created = nullptr;
        // The child's name is the path without its leading ".", so that findList finds the new
        // list by the same path later.
        if (CErrorChain* error =
                view.mRootView->createChild(created, listTemplate, mListPath.substring(1), false, nullptr, nullptr))
            return QLX_PASS_OBJ(error, view.getFullName());
        list = dynamic_cast<CValueList*>(created);
        if (!list)
            return QLX_ERROR_OBJ(view.getFullName(),
                                 "@qlxstr_CTextView_init_FailTabGroupValueList Unable to create tab group value list");
    }
    // Works on a copy, because setItems empties the list's own arrays before it has read all of
    // its argument.
    COwnedArray<CFlexString> items(list->getValues());
    items.addCopy(view.getFullName());
    if (CErrorChain* error = list->setItems(items))
        return QLX_PASS_OBJ(error, view.getFullName());
    return nullptr;
}

void CTabGroup::leave(CView& view)
{
    CValueList* list = findList(view);
    if (!list)
        return;
    COwnedArray<CFlexString> items(list->getValues());
    const int index = items.indexOf(view.getFullName());
    if (index < 0)
        return;
    items.removeAt(index);
    if (CErrorChain* error = list->setItems(items)) {
        logError(error);
        discardError(error);
    }
}

CView* CTabGroup::findNext(CView& view, bool isBackwards) const
{
    const CValueList* list = findList(view);
    if (!list)
        return nullptr;
    const COwnedArray<CFlexString>& items = list->getValues();
    const int count = items.count();
    int index = items.indexOf(view.getFullName());
    if (index < 0)
        return nullptr;
    // Steps with wrap-around: from index 2 of 3, forwards leads to 0. The view itself is skipped
    // when the walk comes round, and the bound ends the search when no view qualifies.
    for (int step = 0; step < 2 * count; ++step) {
        index = isBackwards ? (index > 0 ? index - 1 : count - 1) : (index + 1 < count ? index + 1 : 0);
        auto* candidate = dynamic_cast<CView*>(view.findObject(*items[index]));
        if (!candidate || candidate == &view || (candidate->mArea && !candidate->mArea->isEffectiveVisible()) ||
            candidate->isDisabledInTree())
            continue;
        return candidate;
    }
    return nullptr;
}

} // namespace qlx
