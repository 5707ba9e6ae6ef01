// The files of one drop on a window, as WM_DROPFILES hands them to the procedure (its wParam is the
// DropHandle): full paths in UTF-8 and the drop point in client pixels. The procedure reads them and
// ends the drop with finishDrop. User-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qlx {

enum class DropHandle : uintptr_t { none = 0 };

// Makes a drop (the X11 layer, and tests that post a synthetic WM_DROPFILES).
DropHandle createDrop(std::vector<std::string> utf8Paths, int32_t clientX, int32_t clientY);
// 0 for a drop that is gone.
uint32_t getDropFileCount(DropHandle drop);
// False for an index past the end.
bool getDropFileName(DropHandle drop, uint32_t index, std::string& utf8Path);
bool getDropPoint(DropHandle drop, int32_t& clientX, int32_t& clientY);
void finishDrop(DropHandle drop);

} // namespace qlx
