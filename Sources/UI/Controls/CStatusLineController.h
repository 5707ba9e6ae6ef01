// CStatusLineController ("ui:status-line-controller"): the frame of a window's hint line, which
// jumps to the other edge of its parent ("bottom" <-> "top") whenever the pointer enters it, so that
// it never stays under the pointer. User-interface thread.
#pragma once

#include "UI/Controls/CFrame.h"

namespace qlx {

class CStatusLineController : public CFrame {
public:
    [[nodiscard]] CErrorChain* onMouseEnter() override;
};

} // namespace qlx
