// CTabGroup: a view's membership of a window's tab group: the CValueList under the window's root
// view that lists the full names of the group's views in the order they joined, which is the order
// Tab moves the key focus along. Holds the list's path only; the list belongs to the root view.
// User-interface thread only.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"

namespace qlx {

class CValueList;
class CView;

class CTabGroup {
public:
    // The path of the group's list relative to the root view: every "." and "#" of the name becomes
    // "--" after ".tab-group-value-list-"; empty for an empty name.
    static CFlexString listPath(const CFlexString& groupName);

    // Appends the view's full name to the list of the group, creating the list under the root view
    // from the run-time template listTemplate when there is none. An empty name joins nothing.
    [[nodiscard]] CErrorChain* join(CView& view, const CFlexString& groupName, const CFlexString& listTemplate);
    // Takes the view's first entry out of the list; an error is logged and dropped.
    void leave(CView& view);
    // The next view of the group after this one (before it when backwards), wrapping, skipping
    // views that are missing, hidden or disabled in their tree; null when none qualifies.
    CView* findNext(CView& view, bool isBackwards) const;

    bool isJoined() const { return !mListPath.isEmpty(); }

private:
    CValueList* findList(const CView& view) const;

    CFlexString mListPath;
};

} // namespace qlx
