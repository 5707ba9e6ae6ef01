/*
 * Carries out file and folder operations by turning CFlexString paths into UTF-8 and calling the
 * platform layer, whose result codes (0 for success) become booleans, outcomes or error chains.
 * The program path and its folder are the only state kept between calls: setProgramPath may fill
 * the path first, and initProgramPath then completes what is still empty. Listing a folder tree
 * recurses through collectFiles, with matchFileMasks deciding which files enter the caller's list.
 */
#include "Core/System/CSystem.h"

#include "Core/Errors/CErrorChain.h"
#include "Platform/FileSystem.h"
#include "Platform/FolderSearch.h"
#include "Platform/SystemInfo.h"

namespace qlx {

namespace {

CFlexString programPath;
CFlexString programFolder;

CFlexString fromSystemText(const char* utf8Text)
{
    return CFlexString::fromUtf8(utf8Text, -1);
}

// An empty list matches nothing, which is why matchFileMasks tests for missing include masks
// itself. Null entries are skipped.
bool matchesAnyMask(const CFlexString& lowerName, const COwnedArray<CFlexString>& masks)
{
    for (const CFlexString* mask : masks)
        if (mask && lowerName.matchesMask(*mask))
            return true;
    return false;
}

// The folder holding path: "." for a path without "/".
CFlexString folderOf(const CFlexString& path)
{
    // "a/b/c" gives "a/b". A slash at position 0 needs its own case: "/c" lies in "/", but cutting
    // there would leave an empty path.
    const int slash = path.findLast('/');
    return slash < 0 ? CFlexString(".") : slash == 0 ? CFlexString("/") : path.substring(0, slash);
}

IFileSystem& fileSystem()
{
    return CServiceSlot<IFileSystem>::current();
}

} // namespace

void CSystem::setProgramPath(const CFlexString& path)
{
    programPath = path;
    // initProgramPath derives the folder only while it is empty, so a folder left from the
    // previous path would otherwise stay in use.
    programFolder = CFlexString();
}

void CSystem::initProgramPath()
{
    if (programPath.isEmpty())
        programPath = fromSystemText(queryModulePath().c_str());
    if (programFolder.isEmpty()) {
        // The slash is kept, so a file name can be appended directly: "/opt/x/tool" gives
        // "/opt/x/". Without a slash the folder stays empty.
        const int lastSlash = programPath.findLast('/');
        if (lastSlash >= 0)
            programFolder = programPath.substring(0, lastSlash + 1);
    }
}

const CFlexString& CSystem::getProgramPath()
{
    return programPath;
}

const CFlexString& CSystem::getProgramFolder()
{
    return programFolder;
}

void CSystem::getAppDataFolder(CFlexString& folder)
{
    std::string utf8Folder;
    // Cleared first, so that both early returns below leave the caller an empty path and not its
    // old content.
    folder = "";
    if (getUserConfigFolder(utf8Folder) != 0)
        return;
    CFlexString found = fromSystemText(utf8Folder.c_str());
    if (!createDirectories(found))
        return;
    folder = found;
    folder.appendChar('/');
}

bool CSystem::directoryExists(const CFlexString& path)
{
    return path.isEmpty() || fileSystem().isFolder(path.toUtf8().c_str());
}

bool CSystem::createDirectories(const CFlexString& path, int* errorCode)
{
    if (path.isEmpty()) {
        if (errorCode)
            *errorCode = kErrorNoSuchFile;
        return false;
    }
    // "\" is an ordinary character in Linux names, so only "/" separates.
    const std::string utf8Path = path.toUtf8();
    // Each round tests a longer prefix, parents first: "/a/b" gives "/a", then the whole path when
    // no further slash is found. The search starts at 1 so that a leading slash does not yield an
    // empty prefix. For "a/b/" the round that ends at the final slash is the last.
    for (size_t end = utf8Path.find('/', 1);; end = utf8Path.find('/', end + 1)) {
        const std::string prefix = utf8Path.substr(0, end);
        if (!fileSystem().isFolder(prefix.c_str())) {
            // Another thread or program may have made it meanwhile; a folder is all we need.
            const int code = fileSystem().createFolder(prefix.c_str());
            if (code != 0 && !fileSystem().isFolder(prefix.c_str())) {
                if (errorCode)
                    *errorCode = code;
                return false;
            }
        }
        if (end == std::string::npos || end + 1 == utf8Path.size())
            return true;
    }
}

bool CSystem::deleteFile(const CFlexString& path)
{
    return fileSystem().deleteFile(path.toUtf8().c_str()) == 0;
}

CSystem::DeleteOutcome CSystem::deleteFileIfSame(const CFlexString& path, const FileIdentity& identity)
{
    const std::string utf8Path = path.toUtf8();
    FileIdentity found;
    // A file that is already missing gets its own outcome, so a caller can tell it from a file
    // that could not be examined.
    if (const int code = fileSystem().readFileIdentity(utf8Path.c_str(), found))
        return code == kErrorNoSuchFile ? DeleteOutcome::alreadyGone : DeleteOutcome::failed;
    if (!(found == identity))
        return DeleteOutcome::otherFile;
    return fileSystem().deleteFile(utf8Path.c_str()) == 0 ? DeleteOutcome::deleted : DeleteOutcome::failed;
}

bool CSystem::getFileIdentity(const CFlexString& path, FileIdentity& identity)
{
    return fileSystem().readFileIdentity(path.toUtf8().c_str(), identity) == 0;
}

bool CSystem::isSymbolicLink(const CFlexString& path)
{
    return fileSystem().isSymbolicLink(path.toUtf8().c_str());
}

namespace {

// Turns a system code into success or failure for moveFile and replaceFile. On success errorCode
// is not written, so it keeps whatever the caller put there.
bool reportCode(int code, int* errorCode)
{
    if (code != 0 && errorCode)
        *errorCode = code;
    return code == 0;
}

} // namespace

bool CSystem::moveFile(const CFlexString& from, const CFlexString& to, int* errorCode)
{
    return reportCode(fileSystem().moveFileNoReplace(from.toUtf8().c_str(), to.toUtf8().c_str()), errorCode);
}

bool CSystem::replaceFile(const CFlexString& from, const CFlexString& to, int* errorCode)
{
    return reportCode(fileSystem().replaceFile(from.toUtf8().c_str(), to.toUtf8().c_str()), errorCode);
}

CErrorChain* CSystem::syncFileData(const CFlexString& path, const CFlexString& shownName)
{
    if (const int code = fileSystem().syncFileData(path.toUtf8().c_str()))
        return QLX_ERROR("@qlxstr_CSystem_syncFileData_SyncError Unable to write file '%1' through to the disk (error %2).",
                         shownName.isEmpty() ? path : shownName, CSystemErrorCode{code});
    return nullptr;
}

CErrorChain* CSystem::syncFolderOf(const CFlexString& path)
{
    // A created or renamed entry is recorded in its folder, so it is the folder that is synced
    // here; syncing the file's data alone does not cover its name.
    const CFlexString folder = folderOf(path);
    if (const int code = fileSystem().syncFolder(folder.toUtf8().c_str()))
        return QLX_ERROR("@qlxstr_CSystem_syncFolderOf_SyncError Unable to write folder '%1' through to the disk (error %2).",
                         folder, CSystemErrorCode{code});
    return nullptr;
}

int CSystem::getNameLengthLimitOf(const CFlexString& path)
{
    return queryNameLengthLimit(folderOf(path).toUtf8().c_str());
}

int CSystem::getNameByteCount(const CFlexString& path)
{
    // Counts UTF-8 bytes and not characters, to be comparable with getNameLengthLimitOf: "é.txt"
    // counts 6 when "é" is one code point. Without a slash findLast gives -1, so the substring
    // starts at 0 and the whole path is counted.
    return int(path.substring(path.findLast('/') + 1).toUtf8().size());
}

CErrorChain* CSystem::collectFiles(const CFlexString& folder, bool recursive, bool includeFolders, CFileList& list,
                                   const COwnedArray<CFlexString>& includeMasks,
                                   const COwnedArray<CFlexString>& excludeMasks)
{
    // The prefix always ends in one added or existing slash, so names can be appended directly:
    // "a" and "a/" both list "b.wav" as "a/b.wav". The empty folder becomes "./", and its entries
    // are filed under paths that start with it.
    CFlexString prefix = folder.isEmpty() ? CFlexString("./") : folder;
    if (prefix.unitAt(prefix.length() - 1) != '/')
        prefix.appendChar('/');

    CFolderSearch search;
    if (const int code = search.open(prefix.toUtf8().c_str()))
        return QLX_ERROR("@qlxstr_CSystem_collectFiles_FindFirstError Error %1 while collecting files list in '%2' path.",
                         code, folder);
    for (;;) {
        CFolderSearch::Entry entry;
        bool hasEntry;
        if (const int code = search.next(entry, hasEntry))
            return QLX_ERROR("@qlxstr_CSystem_collectFiles_FindNextError Error %1 while collecting files list in '%2' path.",
                             code, folder);
        if (!hasEntry)
            return nullptr;
        if (entry.isHidden)
            continue;
        const CFlexString name = fromSystemText(entry.name);
        CFlexString path = prefix;
        path.append(name);
        // Masks see the bare name, while the list is keyed by the whole path, so equal names in
        // different folders stay separate entries. An entry that is neither a file nor a folder is
        // passed over.
        if (entry.kind == CFolderSearch::EntryKind::file) {
            if (matchFileMasks(name, includeMasks, excludeMasks))
                list.findOrInsert(path)->value.name = name;
        } else if (entry.kind == CFolderSearch::EntryKind::folder && recursive) {
            if (includeFolders) {
                CFileListEntry& folderEntry = list.findOrInsert(path)->value;
                folderEntry.name = name;
                folderEntry.isFolder = true;
            }
            // Added only after the folder's own entry is filed, so that entry's key has no final
            // slash.
            path.appendChar('/');
            if (CErrorChain* error = collectFiles(path, recursive, includeFolders, list, includeMasks, excludeMasks))
                return QLX_PASS(error);
        }
    }
}

bool CSystem::matchFileMasks(const CFlexString& name, const COwnedArray<CFlexString>& includeMasks,
                             const COwnedArray<CFlexString>& excludeMasks)
{
    // Masks are compared as they stand, so only the name is lowered: "Take.WAV" passes "*.wav".
    // Exclude masks are tested first and win over a matching include mask.
    const CFlexString lowerName = name.toLower();
    if (matchesAnyMask(lowerName, excludeMasks))
        return false;
    return includeMasks.isEmpty() || matchesAnyMask(lowerName, includeMasks);
}

CFlexString getLowerExtension(const CFlexString& name)
{
    // Expects a name without folders: "Song.WAV" gives "wav", but "a.b/c" would give "b/c".
    const int lastDot = name.findLast('.');
    if (lastDot < 0)
        return CFlexString();
    return name.substring(lastDot + 1).toLower();
}

} // namespace qlx
