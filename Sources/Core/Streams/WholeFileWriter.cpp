#include "Core/Streams/WholeFileWriter.h"

#include "Core/Streams/CFileWriter.h"
#include "Core/System/CSystem.h"
#include "Core/System/ProcessValues.h"
#include "Core/Text/NumberText.h"

namespace qlx {

CFlexString makeTemporaryFileName(const CFlexString& path)
{
    CFlexString temporaryPath = path;
    temporaryPath.appendChars(".temporary_");
    temporaryPath.append(formatUInt(takeRandomSeed(), 8, 16).toLower());
    return temporaryPath;
}

CErrorChain* writeWholeFile(const CFlexString& path, const std::function<CErrorChain*(COutputStream&)>& writeContent)
{
    const CFlexString temporaryPath = makeTemporaryFileName(path);
    CFileWriter writer;
    CErrorChain* error = writer.open(temporaryPath);
    if (!error)
        error = writeContent(writer);
    // Closed in every case: a close error is the last word on whether the data reached the file.
    if (CErrorChain* closeError = writer.close(); closeError && !error)
        error = closeError;
    else
        discardError(closeError);
    if (!error && !CSystem::replaceFile(temporaryPath, path))
        error = QLX_ERROR("@qlxstr_writeWholeFile_ReplaceError Unable to replace file '%1'.", path);
    if (error) {
        CSystem::deleteFile(temporaryPath);
        return QLX_PASS(error);
    }
    return nullptr;
}

} // namespace qlx
