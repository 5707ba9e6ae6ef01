// The program's start-up step for its user interface: the display and the native classes.
#pragma once

#include "Core/Errors/CErrorChain.h"

namespace qlx {

// The display ($DISPLAY) and the native classes of the windows and of the file dialogs' helpers,
// set up at start-up: without a display there is no user interface to run.
[[nodiscard]] CErrorChain* initNativeClasses();

} // namespace qlx
