#include "Core/Streams/WholeFileWriter.h"

#include "Core/Streams/CFileWriter.h"
#include "Core/System/CSystem.h"
#include "Core/System/ProcessValues.h"
#include "Core/Text/NumberText.h"

namespace qlx {

namespace {

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

} // namespace

CFlexString makeTemporaryFileName(const CFlexString& path, const CFlexString& randomDigits)
{
    CFlexString tail(kTemporaryNameMark);
    tail.append(randomDigits);
    const int tailByteCount = int(tail.toUtf8().size());
    const int limit = CSystem::getNameLengthLimitOf(path);
    // A name that fits its folder must have a temporary name that fits too: the base gives way,
    // a whole character at a time, and the random part stays whole.
    CFlexString base = path;
    const int nameStart = base.findLast('/') + 1;
    while (base.length() > nameStart && CSystem::getNameByteCount(base) + tailByteCount > limit) {
        int cut = base.length() - 1;
        if (cut > nameStart && isHighSurrogate(base.unitAt(cut - 1)))
            --cut;
        base = base.substring(0, cut);
    }
    base.append(tail);
    return base;
}

CFlexString makeTemporaryFileName(const CFlexString& path)
{
    return makeTemporaryFileName(path, formatUInt(takeRandomSeed(), 8, 16).toLower());
}

CErrorChain* createTemporaryFile(CFileWriter& writer, CFlexString& temporaryPath,
                                 const std::function<CFlexString()>& makeName, int* errorCode)
{
    constexpr int kNameAttempts = 16;
    for (int attempt = 1;; ++attempt) {
        bool isNameTaken = false;
        CErrorChain* error = writer.create(temporaryPath, isNameTaken, errorCode);
        if (!error || !isNameTaken || attempt == kNameAttempts)
            return error ? QLX_PASS(error) : nullptr;
        discardError(error);
        temporaryPath = makeName();
    }
}

CErrorChain* writeWholeFile(const CFlexString& path, const std::function<CErrorChain*(COutputStream&)>& writeContent)
{
    CFlexString temporaryPath = makeTemporaryFileName(path);
    CFileWriter writer;
    CErrorChain* error = createTemporaryFile(writer, temporaryPath, [&] { return makeTemporaryFileName(path); });
    const bool isCreated = !error;
    if (!error)
        error = writeContent(writer);
    // Closed in every case: a close error is the last word on whether the data reached the file.
    if (CErrorChain* closeError = writer.close(); closeError && !error)
        error = closeError;
    else
        discardError(closeError);
    int replaceCode = 0;
    if (!error && !CSystem::replaceFile(temporaryPath, path, &replaceCode))
        error = QLX_ERROR("@qlxstr_writeWholeFile_ReplaceError Unable to replace file '%1' (error %2).", path,
                          CSystemErrorCode{replaceCode});
    // The new name must reach the disk too, or a power cut could bring the old file back.
    if (!error)
        return CSystem::syncFolderOf(path);
    if (isCreated)
        CSystem::deleteFile(temporaryPath);
    return QLX_PASS(error);
}

} // namespace qlx
