// The identity of a file behind its name: two paths name one file when their identities match,
// whatever their spelling ("./a.wav", "dir/../a.wav"), symbolic links or hard links. Any thread.
#pragma once

#include <cstdint>

namespace qlx {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t fileNumber = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Follows symbolic links. Returns a system error code (0 = success; ENOENT when nothing is there).
[[nodiscard]] int readFileIdentity(const char* utf8Path, FileIdentity& identity);

} // namespace qlx
