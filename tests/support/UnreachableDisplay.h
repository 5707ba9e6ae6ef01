// A display name that no X server of this machine answers: its number has neither a socket file
// nor an abstract socket, so a connection to it fails at once ("cannot open display").
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string unreachableDisplay()
{
    std::ifstream sockets("/proc/net/unix");
    std::stringstream listed;
    listed << sockets.rdbuf();
    for (int number = 4242;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!std::filesystem::exists(socket) && listed.str().find(socket + "\n") == std::string::npos)
            return ":" + std::to_string(number);
    }
}

} // namespace testsupport
