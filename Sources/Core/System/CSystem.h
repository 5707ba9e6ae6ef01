// The operating-system services the rest of the system needs, on CFlexString paths with "/" as
// separator: the program path and folder, the user's application-data folder, folders, deleting
// and moving files, and listing the files of a folder tree by masks. No operation keeps state but
// the program path, which start-up writes before other threads exist; all may run on any thread.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CTreeMap.h"
#include "Platform/FileIdentity.h"

namespace qlx {

class CErrorChain;
enum class WindowHandle : uintptr_t;

// One entry of a file list, filed under its full path (folder + name).
struct CFileListEntry {
    CFlexString name; // the entry's own name
    bool isFolder = false;
};

using CFileList = CTreeMap<CFlexString, CFileListEntry>;

class CSystem {
public:
    // Program path and folder (the folder ends in "/", or is empty when the path names no folder).
    // The command line may give the path; initProgramPath asks the system when it has not, and
    // derives the folder. Called once during start-up. Setting a path (the empty one too) drops
    // the folder derived from the last one.
    static void setProgramPath(const CFlexString& path);
    static void initProgramPath();
    static const CFlexString& getProgramPath();
    static const CFlexString& getProgramFolder();

    // The user's application-data folder with a final "/", created when missing; empty when the
    // system cannot give it.
    static void getAppDataFolder(CFlexString& folder);

    // True for an existing folder, and for the empty path.
    static bool directoryExists(const CFlexString& path);
    // Creates every missing folder along the path; false for the empty path, or at the first
    // folder that cannot be created (the ones made so far stay); errorCode, when given, then gets
    // the system's code.
    static bool createDirectories(const CFlexString& path, int* errorCode = nullptr);
    static bool deleteFile(const CFlexString& path);
    // Deletes path only while it names the file of that identity, checked just before unlinking,
    // so that a file saved under the name meanwhile stays.
    enum class DeleteOutcome { deleted, alreadyGone, otherFile, failed };
    static DeleteOutcome deleteFileIfSame(const CFlexString& path, const FileIdentity& identity);
    // The file behind the name (symbolic links followed); false when nothing can be read there.
    static bool getFileIdentity(const CFlexString& path, FileIdentity& identity);
    // Whether the name is a symbolic link, broken or not (the link itself, not followed).
    static bool isSymbolicLink(const CFlexString& path);
    // Never replaces an existing target: false then, and both files stay as they were. A failure
    // puts the system's error code into errorCode when given.
    static bool moveFile(const CFlexString& from, const CFlexString& to, int* errorCode = nullptr);
    // Replaces to by from in one step (an existing to is replaced on purpose): readers and a crash
    // see the old file or the new one whole. false when it failed; to is then unchanged.
    static bool replaceFile(const CFlexString& from, const CFlexString& to, int* errorCode = nullptr);
    // Write a closed file's data, and the names in the folder holding path ("." for a path
    // without "/"), through to the disk: what must survive a power cut before an original goes.
    // The message names the file shownName when not empty (a work file by the file it becomes).
    [[nodiscard]] static CErrorChain* syncFileData(const CFlexString& path, const CFlexString& shownName = CFlexString());
    [[nodiscard]] static CErrorChain* syncFolderOf(const CFlexString& path);
    // The longest name in bytes (UTF-8) that an entry of the folder holding path may have, and
    // the length of path's own name (after its last "/") in those bytes.
    static int getNameLengthLimitOf(const CFlexString& path);
    static int getNameByteCount(const CFlexString& path);

    // Adds the files of folder ("" = the current folder) whose lower-cased names pass the masks
    // to list, under folder + "/" + name; hidden entries (names starting with ".") are skipped.
    // With recursive, subfolders are scanned too (symbolic links to folders are not followed),
    // and with includeFolders each gets an entry of its own. Folders are never matched against
    // the masks. On error the entries found so far stay in the list.
    [[nodiscard]] static CErrorChain* collectFiles(const CFlexString& folder, bool recursive, bool includeFolders,
                                                   CFileList& list, const COwnedArray<CFlexString>& includeMasks,
                                                   const COwnedArray<CFlexString>& excludeMasks);
    // False when the lower-cased name matches an exclude mask; else true when there are no
    // include masks or it matches one. Masks are written in lower case ("*.wav").
    static bool matchFileMasks(const CFlexString& name, const COwnedArray<CFlexString>& includeMasks,
                               const COwnedArray<CFlexString>& excludeMasks);

    // Posts message (wParam 0, lParam = parameter) to the window's thread and returns at once;
    // the way other threads reach the user-interface thread. Fails when the window is gone.
    [[nodiscard]] static CErrorChain* sendEvent(WindowHandle window, uint32_t message, int32_t parameter);
};

// The lower-cased text after the last "." of name; empty when there is none or nothing after it.
CFlexString getLowerExtension(const CFlexString& name);

} // namespace qlx
