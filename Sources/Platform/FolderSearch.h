// Lists the entries of one folder. Symbolic links are followed to files only: a link to a
// folder is reported as neither file nor folder, so a scan of a tree never loops or leaves it.
// One thread per object.
#pragma once

namespace qlx {

class CFolderSearch {
public:
    enum class EntryKind { file, folder, other };
    struct Entry {
        const char* name; // UTF-8, valid until the next call
        EntryKind kind;
        bool isHidden; // the name starts with "." (also "." and "..")
    };

    CFolderSearch() = default;
    ~CFolderSearch();
    CFolderSearch(const CFolderSearch&) = delete;
    CFolderSearch& operator=(const CFolderSearch&) = delete;

    // Starts listing a folder; returns a system error code (0 = success).
    [[nodiscard]] int open(const char* utf8Folder);
    // The next entry in the system's order; hasEntry is false at the end. Returns a system
    // error code (0 = success).
    [[nodiscard]] int next(Entry& entry, bool& hasEntry);
    void close();

private:
    void* mFolder = nullptr; // the system's folder stream
};

} // namespace qlx
