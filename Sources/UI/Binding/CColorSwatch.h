// CColorSwatch ("ui:color-swatch"): a numbered set of colour names gathered from its children,
// each child with "is-color" giving its "color" under its "index" (a later child wins an index).
// Built once when its children exist; user-interface thread only.
#pragma once

#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CObject.h"

#include <cstdint>

namespace qlx {

class CColorSwatch : public CObject {
public:
    CColorSwatch() = default;

    [[nodiscard]] CErrorChain* initChilds() override;

    // The colour name of an index, or null when no child gave one.
    const CFlexString* findColorName(std::int32_t index) const;
    std::int32_t getColorCount() const { return mColors.count(); }

private:
    CTreeMap<std::int32_t, CFlexString> mColors;
};

} // namespace qlx
