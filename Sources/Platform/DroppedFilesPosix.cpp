// The table of drops not yet finished, kept for the user-interface thread.
#include "Platform/DroppedFiles.h"

#include <unordered_map>

namespace qlx {

namespace {

// Keeps each drop as a table entry under a number of its own, from createDrop until finishDrop
// erases it. The readers look the number up on every call, so a finished or unknown handle gives 0
// or false.
struct Drop {
    std::vector<std::string> paths;
    int32_t x;
    int32_t y;
};

std::unordered_map<uintptr_t, Drop>& drops()
{
    static std::unordered_map<uintptr_t, Drop> table;
    return table;
}

// Raised before use: the first drop gets 1, and 0 stays free for DropHandle::none.
uintptr_t gLastDrop = 0;

// The pointer survives later insertions, even a rehash, but not finishDrop of the same drop.
const Drop* findDrop(DropHandle drop)
{
    const auto found = drops().find(static_cast<uintptr_t>(drop));
    return found != drops().end() ? &found->second : nullptr;
}

} // namespace

DropHandle createDrop(std::vector<std::string> utf8Paths, int32_t clientX, int32_t clientY)
{
    const uintptr_t handle = ++gLastDrop;
    drops().emplace(handle, Drop{std::move(utf8Paths), clientX, clientY});
    return static_cast<DropHandle>(handle);
}

uint32_t getDropFileCount(DropHandle drop)
{
    const Drop* found = findDrop(drop);
    return found ? static_cast<uint32_t>(found->paths.size()) : 0;
}

bool getDropFileName(DropHandle drop, uint32_t index, std::string& utf8Path)
{
    const Drop* found = findDrop(drop);
    // With three paths, index 2 passes and 3 fails, leaving utf8Path untouched.
    if (!found || index >= found->paths.size())
        return false;
    utf8Path = found->paths[index];
    return true;
}

bool getDropPoint(DropHandle drop, int32_t& clientX, int32_t& clientY)
{
    const Drop* found = findDrop(drop);
    if (!found)
        return false;
    clientX = found->x;
    clientY = found->y;
    return true;
}

// Erasing by key makes a repeated call do nothing.
void finishDrop(DropHandle drop) { drops().erase(static_cast<uintptr_t>(drop)); }

} // namespace qlx
