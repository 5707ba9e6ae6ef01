// A window procedure that handles nothing, for the classes and message windows a test makes only
// to have them, whose messages reach it through the test's own calls or not at all.
#pragma once

#include "Platform/MessageLoop.h"

#include <cstdint>

namespace testsupport {

inline intptr_t unusedProc(qlx::WindowHandle, uint32_t, uintptr_t, intptr_t)
{
    return 0;
}

} // namespace testsupport
