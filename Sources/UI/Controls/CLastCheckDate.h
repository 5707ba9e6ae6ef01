// CLastCheckDate ("ui:last-check-date"): a text view that remembers when the user last asked for
// the product's version-check page. "check" opens the page through its child ".url-opener", stores
// today's local date ("Jan 2, 2027") as "last-check-date" in the local application data and shows
// it in its title, whose text at initChilds is the template ("%date%" replaced); without a date the
// title is empty. User-interface thread only.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Text/CTextView.h"

namespace qlx {

class CURLOpener;

class CLastCheckDate : public CTextView {
public:
    static void registerHandlers(CClassEventTable& table);

    // The text view, the opener, the title template and the stored date, then the title.
    [[nodiscard]] CErrorChain* initChilds() override;
    [[nodiscard]] virtual CErrorChain* onCheck();

    const CFlexString& getDateText() const { return mDateText; }

private:
    [[nodiscard]] CErrorChain* showTitle();

    CFlexString mDateText; // as shown; empty when none is known
    CFlexString mTitleTemplate;
    CTarget<CURLOpener*> mUrlOpener;
};

} // namespace qlx
