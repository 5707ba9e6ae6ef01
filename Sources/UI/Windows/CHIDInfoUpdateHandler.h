// CHIDInfoUpdateHandler: told when the program itself has moved the pointer, so that the jump is
// not taken for movement (the drags in progress). User-interface thread.
#pragma once

#include "Core/Memory/CCheckedObject.h"

namespace qlx {

class CHIDInfoUpdateHandler : public CCheckedObject {
public:
    // The shared pointer position was just set by a program move.
    virtual void handleHIDInfoUpdate() = 0;
};

} // namespace qlx
