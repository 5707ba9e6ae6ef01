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

bool matchesAnyMask(const CFlexString& lowerName, const COwnedArray<CFlexString>& masks)
{
    for (const CFlexString* mask : masks)
        if (mask && lowerName.matchesMask(*mask))
            return true;
    return false;
}

} // namespace

void CSystem::setProgramPath(const CFlexString& path)
{
    programPath = path;
}

void CSystem::initProgramPath()
{
    if (programPath.isEmpty())
        programPath = fromSystemText(queryModulePath().c_str());
    if (programFolder.isEmpty()) {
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
    return path.isEmpty() || isFolder(path.toUtf8().c_str());
}

bool CSystem::createDirectories(const CFlexString& path)
{
    if (path.isEmpty())
        return false;
    // "\" is an ordinary character in Linux names, so only "/" separates.
    const std::string utf8Path = path.toUtf8();
    for (size_t end = utf8Path.find('/', 1);; end = utf8Path.find('/', end + 1)) {
        const std::string prefix = utf8Path.substr(0, end);
        if (!isFolder(prefix.c_str())) {
            // Another thread or program may have made it meanwhile; a folder is all we need.
            if (createFolder(prefix.c_str()) != 0 && !isFolder(prefix.c_str()))
                return false;
        }
        if (end == std::string::npos || end + 1 == utf8Path.size())
            return true;
    }
}

bool CSystem::deleteFile(const CFlexString& path)
{
    return qlx::deleteFile(path.toUtf8().c_str()) == 0;
}

bool CSystem::moveFile(const CFlexString& from, const CFlexString& to)
{
    return moveFileNoReplace(from.toUtf8().c_str(), to.toUtf8().c_str()) == 0;
}

bool CSystem::replaceFile(const CFlexString& from, const CFlexString& to)
{
    return qlx::replaceFile(from.toUtf8().c_str(), to.toUtf8().c_str()) == 0;
}

CErrorChain* CSystem::collectFiles(const CFlexString& folder, bool recursive, bool includeFolders, CFileList& list,
                                   const COwnedArray<CFlexString>& includeMasks,
                                   const COwnedArray<CFlexString>& excludeMasks)
{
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
        if (entry.kind == CFolderSearch::EntryKind::file) {
            if (matchFileMasks(name, includeMasks, excludeMasks))
                list.findOrInsert(path)->value.name = name;
        } else if (entry.kind == CFolderSearch::EntryKind::folder && recursive) {
            if (includeFolders) {
                CFileListEntry& folderEntry = list.findOrInsert(path)->value;
                folderEntry.name = name;
                folderEntry.isFolder = true;
            }
            path.appendChar('/');
            if (CErrorChain* error = collectFiles(path, recursive, includeFolders, list, includeMasks, excludeMasks))
                return QLX_PASS(error);
        }
    }
}

bool CSystem::matchFileMasks(const CFlexString& name, const COwnedArray<CFlexString>& includeMasks,
                             const COwnedArray<CFlexString>& excludeMasks)
{
    const CFlexString lowerName = name.toLower();
    if (matchesAnyMask(lowerName, excludeMasks))
        return false;
    return includeMasks.isEmpty() || matchesAnyMask(lowerName, includeMasks);
}

CFlexString getLowerExtension(const CFlexString& name)
{
    const int lastDot = name.findLast('.');
    if (lastDot < 0)
        return CFlexString();
    return name.substring(lastDot + 1).toLower();
}

} // namespace qlx
