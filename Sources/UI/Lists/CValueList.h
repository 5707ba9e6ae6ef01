// CValueList ("ui:value-list-manual"): a list of items as two parallel string arrays, titles and
// the whole item texts (values), rebuilt from its content children, an optional empty first item
// and what a subclass fills in; tells its subscribers with "values-changed". Owns both arrays.
// User-interface thread only.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CObject.h"

#include <cstdint>

namespace qlx {

class CValueList : public CObject {
public:
    CValueList() = default;

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    [[nodiscard]] virtual CErrorChain* attrMaxCapacity(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onUpdateValues();
    // Appends the filled items; the base appends the items of its own content children.
    [[nodiscard]] virtual CErrorChain* fillValues(COwnedArray<CFlexString>& items);

    // Rebuilds both arrays; "values-changed" only when anything differs.
    [[nodiscard]] CErrorChain* updateValues();
    // Titles and values become copies of items; "values-changed" always.
    [[nodiscard]] CErrorChain* setItems(const COwnedArray<CFlexString>& items);
    // Item texts built from the "content", "ui:textview-br" and "ui:textview-p" children of object.
    static void collectContentTexts(const CObject& object, COwnedArray<CFlexString>& items);

    const COwnedArray<CFlexString>& getTitles() const { return mTitles; }
    const COwnedArray<CFlexString>& getValues() const { return mValues; }
    const CFlexString& getSeparator() const { return mSeparator; }
    std::int32_t getFixedItemCount() const { return mFixedItemCount; }

private:
    COwnedArray<CFlexString> mTitles;
    COwnedArray<CFlexString> mValues;
    std::int32_t mFixedItemCount = 0;
    bool mAddEmptyValue = false;
    bool mAddManualItems = false;
    std::int32_t mMaxCapacity = 0;
    CFlexString mSeparator;
};

} // namespace qlx
