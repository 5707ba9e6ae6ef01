// CDynListWhatsNew ("ui:dynlist-whats-new"): the release notes as a list. Every child of the shared
// object named "whatsnew*" is one release: a heading with its "version" and "date", then one marked
// line per note (the "value" of each grandchild of the entry); releases after the first child are
// set apart by the separator line. No item states; user-interface thread only.
#pragma once

#include "UI/Lists/CDynList.h"

namespace qlx {

class CDynListWhatsNew : public CDynListObject {
public:
    CDynListWhatsNew() = default;

    // The key is ignored: the notes are one list.
    void getItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles) override;
};

} // namespace qlx
