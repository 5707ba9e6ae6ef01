// CViewCommand ("ui:view-command"): behaviour its parent view runs for the event named by
// "on-event": events on targets, states, attributes and shared attributes, read from its attributes
// each time. A child of the view; user-interface thread.
#pragma once

#include "Core/Objects/CObject.h"

namespace qlx {

class CViewBaseState;

class CViewCommand : public CObject {
public:
    static CObject* create();

    [[nodiscard]] CErrorChain* init() override;
    void detach() override;

    CViewBaseState* mOwnerView = nullptr; // the parent view, not owned
};

} // namespace qlx
