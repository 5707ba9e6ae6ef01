// The desktop's way to open a web address in the user's browser (xdg-open), started without a
// shell with the address as its one argument. Behind the service slot so that tests see the
// address instead of a browser. Any thread.
#pragma once

#include "Platform/CServiceSlot.h"

#include <string>

namespace qlx {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;

    // Hands the UTF-8 address on and returns at once: 0 when the opener started, else the system
    // error code. An address beginning with "-" would be read as an option and is refused (EINVAL).
    [[nodiscard]] virtual int openUrl(const std::string& address) = 0;
};

template <>
IUrlOpener& CServiceSlot<IUrlOpener>::realBackend() noexcept;

} // namespace qlx
