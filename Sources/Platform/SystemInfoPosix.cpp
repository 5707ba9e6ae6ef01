// Process and machine facts from the scheduler and /proc.
#include "Platform/SystemInfo.h"

#include <sched.h>
#include <unistd.h>

namespace qlx {

std::int32_t queryProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    // More processors than a cpu_set_t holds, or no affinity support: what is online.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? std::int32_t(online) : 1;
}

std::string queryModulePath()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        // readlink cuts a long path silently; a result that fills the buffer may have been cut.
        if (std::size_t(length) < path.size()) {
            path.resize(std::size_t(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void requestSystemDpiAwareness() {}

} // namespace qlx
