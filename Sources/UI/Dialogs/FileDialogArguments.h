// What the desktop's dialog program is told for a file dialog request, and how its answer becomes
// the result list of the file dialog service. Pure functions; any thread.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Text/CFlexString.h"
#include "Platform/DialogProgram.h"
#include "UI/Dialogs/CFileDialogRequest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qlx {

// The arguments of the open, save or folder dialog of a request (a mode of 0 to 2).
// ownerNativeId: the display window the dialog is kept above, 0 for none.
std::vector<std::string> fileDialogArguments(EDialogProgram program, const CFileDialogRequest& request,
                                             uint64_t ownerNativeId);
// The arguments of the question whether the file at path may be replaced (exit 0: yes).
std::vector<std::string> replaceQuestionArguments(EDialogProgram program, const CFlexString& path,
                                                  uint64_t ownerNativeId);
// A file pattern of the extension that any case of its letters matches: "wav" gives "*.[wW][aA][vV]".
std::string caseBlindPattern(const CFlexString& extension);
// The program's answer as results: the one path chosen, or, with multi-select (one path a line)
// and several chosen, their common folder followed by each path relative to it. Nothing chosen:
// no result.
void readChosenPaths(const std::string& output, bool isMultiSelect, COwnedArray<CFlexString>& results);

} // namespace qlx
