// CDynamicPalette ("ui:dynamic-palette"): the named colours of the interface, the object
// "ui.palette"; raises "dynamic-palette-updated" when they change. Owns its colours; user-interface
// thread, read by the drawing threads between changes.
//
// Minimal form: one colour per child, built from the child's "tone", "contrast", "opacity" and
// "brightness"; the dynamic colours, the palette cache and the palette parameter come with the
// palette work, which keeps these operations.
#pragma once

#include "Core/Objects/CObject.h"
#include "Core/Memory/CTreeMap.h"
#include "Other/Colour/CColor.h"

namespace qlx {

class CDynamicPalette : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;

    // The colour of a name at a gradient position 0..1; an unknown name writes "Color not found"
    // and gives the fallback colour, never null.
    const CColor* findColor(const CFlexString& name, double position) const;
    // The colour of unknown names; callers tell an unknown name by this pointer.
    const CColor* getDefaultColor() const { return &mFallbackColor; }

private:
    CTreeMap<CFlexString, CColor> mColors;
    CColor mFallbackColor;
};

} // namespace qlx
