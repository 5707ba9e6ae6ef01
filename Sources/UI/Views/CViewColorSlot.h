// CViewColorSlot ("ui:view-color-slot"): names one slot of its parent view's colour set at init.
#pragma once

#include "Core/Objects/CObject.h"

namespace qlx {

class CView;

class CViewColorSlot : public CObject {
public:
    static CObject* create();
    [[nodiscard]] CErrorChain* init() override;

    CView* mOwnerView = nullptr; // the parent view, not owned
};

} // namespace qlx
