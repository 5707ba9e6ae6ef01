// CPluginInfoList ("ui:plugin-infolist"): a view holding a list of other products (text, title and
// link, from the children of its child ".plugins") that publishes one entry at a time through its
// plain attributes "current-text", "current-title" and "current-url", for the captions and the link
// button of its panel; "sel-next" and "sel-prev" step through the entries, wrapping around. Owns
// its entries. User-interface thread only.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/COwnedArray.h"
#include "UI/Views/CView.h"

#include <cstdint>

namespace qlx {

class CPluginInfoList : public CView {
public:
    static void registerHandlers(CClassEventTable& table);

    // Builds the list and shows the first entry; an empty or missing ".plugins" fails.
    [[nodiscard]] CErrorChain* initChilds() override;
    [[nodiscard]] virtual CErrorChain* onSelNext();
    [[nodiscard]] virtual CErrorChain* onSelPrev();

    int32_t getCurrentIndex() const { return mCurrentIndex; }

private:
    struct SEntry : CPooled {
        CFlexString text;
        CFlexString title;
        CFlexString url;
    };

    // Steps by +1 or -1 and publishes the entry; nothing on an empty list (a failed initChilds).
    [[nodiscard]] CErrorChain* select(int32_t step);

    int32_t mCurrentIndex = -1;
    COwnedArray<SEntry> mEntries;
};

} // namespace qlx
