// CDynamicColorRegistry: what a dynamic colour needs of its palette: the record that holds its
// computed colours, the names it answers to and the notice that it was rebuilt. The palette
// implements it; user-interface thread only.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CDynamicColor;
class CDynamicColorData;

class CDynamicColorRegistry {
public:
    virtual ~CDynamicColorRegistry() = default;

    // The record of a name, replaced unless it has gradientSize entries and a hover colour exactly
    // when hoverable; owned by the registry.
    virtual CDynamicColorData* getColorData(const CFlexString& name, std::int32_t gradientSize, bool isHoverable) = 0;
    // Lookups of name (and of hoverName, when not empty) give the colour.
    virtual void registerColor(CDynamicColor& color, const CFlexString& name, const CFlexString& hoverName) = 0;
    // A colour's record was rebuilt.
    [[nodiscard]] virtual CErrorChain* onColorChanged() = 0;
};

} // namespace qlx
