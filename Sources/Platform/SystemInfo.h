// Facts about the process and the machine it runs on.
#pragma once

#include <cstdint>
#include <string>

namespace qlx {

// The processors this process may run on (its affinity mask), at least 1.
std::int32_t queryProcessorCount();
// The absolute path of the running program file (UTF-8), empty when the system cannot tell.
std::string queryModulePath();
// Asks the system to let the process draw at the display's own scale; X11 leaves scaling to the
// program, so there is nothing to ask.
void requestSystemDpiAwareness();

} // namespace qlx
