// Writing a file whole or not at all: the content goes to a temporary file beside the target,
// which is closed with its error checked and then put in the target's place in one step, so a
// reader, a full disk or a crash sees the old file or the new one, never a part.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Text/CFlexString.h"

#include <functional>

namespace qlx {

// writeContent writes the file's bytes to the stream it is given. On any failure (opening, writing,
// closing, replacing) the temporary file is deleted, path keeps what it held and the error names
// the step. Any thread; two writers of one path leave one of the two files whole.
[[nodiscard]] CErrorChain* writeWholeFile(const CFlexString& path,
                                          const std::function<CErrorChain*(COutputStream&)>& writeContent);

// What stands between a temporary file's base and its random digits.
inline constexpr char kTemporaryNameMark[] = ".temporary_";

// The name of the temporary file of path: path + ".temporary_" + randomDigits, the base of path's
// name shortened (whole characters) where the name would pass its folder's name length limit.
CFlexString makeTemporaryFileName(const CFlexString& path, const CFlexString& randomDigits);
// The same with eight lower-case hexadecimal digits of the process-wide seed counter.
CFlexString makeTemporaryFileName(const CFlexString& path);

class CFileWriter;

// Creates the new file temporaryPath with writer (CFileWriter::create); while the name is taken,
// up to 16 times, temporaryPath becomes makeName()'s new name and is tried again. A failure's
// system error code goes to errorCode when given.
[[nodiscard]] CErrorChain* createTemporaryFile(CFileWriter& writer, CFlexString& temporaryPath,
                                               const std::function<CFlexString()>& makeName, int* errorCode = nullptr);

} // namespace qlx
