// The identity of a file behind its name: two paths name one file when their identities match,
// whatever their spelling ("./a.wav", "dir/../a.wav"), symbolic links or hard links. The layer
// reads it from a name (IFileSystem) or from an open file (FileHandle). Any thread.
#pragma once

#include <cstdint>

namespace qlx {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t fileNumber = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace qlx
