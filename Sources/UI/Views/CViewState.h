// CViewState ("ui:view-state"): one state definition of its parent view: "state-name",
// "state-attrs" and the values it gives them. A child of the view; user-interface thread.
#pragma once

#include "Core/Objects/CObject.h"

namespace qlx {

class CViewBaseState;

class CViewState : public CObject {
public:
    static CObject* create();

    [[nodiscard]] CErrorChain* initChilds() override;
    void detach() override;

    CFlexString mStateName;
    CViewBaseState* mOwnerView = nullptr; // the parent view, not owned
};

} // namespace qlx
