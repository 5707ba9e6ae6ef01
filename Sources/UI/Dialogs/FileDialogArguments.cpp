/*
 * Turns a request into the command line of zenity or kdialog, and the program's output into paths.
 * Both builders take the start from startPath and the types from filterRows, so either program
 * opens at the same place with the same list. readChosenPaths gives a single path whole, or a
 * common folder followed by names relative to it, the form sendResult of the dialog service
 * expects. An unknown program gives an empty argument list.
 */
#include "UI/Dialogs/FileDialogArguments.h"

#include "Core/System/CSystem.h"

namespace qlx {

namespace {

constexpr const char kAllSupportedFiles[] = "All supported files";
constexpr const char kReplaceTitle[] = "Confirm Save";

// "." is the request's default folder and so counts as not set, like an empty one.
bool isNoFolder(const CFlexString& folder)
{
    return folder.isEmpty() || folder == ".";
}

// The final slash makes the program open the folder; without it the last part would be taken for a
// file name.
std::string withFinalSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Where the dialog starts, in UTF-8: the proposed name in the folder; a folder that names a file
// starts at that file; the folder alone for the folder dialog. Empty: the program's own choice.
std::string startPath(const CFileDialogRequest& request)
{
    // Folder "/tmp" with the name "a.txt" starts at "/tmp/a.txt", and without a name at "/tmp/". A
    // folder "/tmp/a.txt" without a name is no directory, so it is passed on unchanged.
    const std::string name = request.fileName.toUtf8();
    if (isNoFolder(request.folder))
        return request.mode == CFileDialogRequest::kModeFolder ? std::string() : name;
    const std::string folder = request.folder.toUtf8();
    if (request.mode == CFileDialogRequest::kModeFolder)
        return withFinalSlash(folder);
    if (name.empty() && !CSystem::directoryExists(request.folder))
        return folder;
    return withFinalSlash(folder) + name;
}

// The rows of the type list in the order shown: "All supported files" first when there are two
// or more types, then each type, its description followed by its pattern.
struct CFilterRow {
    std::string name;
    std::vector<CFlexString> extensions;
};

std::vector<CFilterRow> filterRows(const CFileDialogRequest& request)
{
    std::vector<CFilterRow> rows;
    // With a single type this row would only repeat it.
    if (request.filters.count() >= 2) {
        CFilterRow all{kAllSupportedFiles, {}};
        for (const auto& filter : request.filters)
            all.extensions.push_back(filter.key);
        rows.push_back(std::move(all));
    }
    // The key "txt" with the description "Text files" is shown as "Text files (*.txt)".
    for (const auto& filter : request.filters)
        rows.push_back({filter.value.toUtf8() + " (*." + filter.key.toUtf8() + ")", {filter.key}});
    return rows;
}

std::vector<std::string> zenityArguments(const CFileDialogRequest& request, uint64_t ownerNativeId)
{
    // Values go in the "--name=value" form: a value that begins with "-" stays a value.
    std::vector<std::string> arguments{"zenity", "--file-selection"};
    if (request.mode == CFileDialogRequest::kModeSave)
        arguments.push_back("--save");
    if (request.mode == CFileDialogRequest::kModeFolder)
        arguments.push_back("--directory");
    if (request.mode == CFileDialogRequest::kModeOpen && request.isMultiSelect) {
        arguments.push_back("--multiple");
        // A line feed replaces zenity's own separator "|", which is common enough in file names,
        // and is what readChosenPaths splits at.
        arguments.push_back("--separator=\n");
    }
    if (const std::string start = startPath(request); !start.empty())
        arguments.push_back("--filename=" + start);
    if (request.mode != CFileDialogRequest::kModeFolder) {
        for (const CFilterRow& row : filterRows(request)) {
            // zenity expects the name, a bar and then patterns separated by spaces, as in "Images
            // (*.png) | *.[pP][nN][gG]".
            std::string filter = "--file-filter=" + row.name + " |";
            for (const CFlexString& extension : row.extensions)
                filter += " " + caseBlindPattern(extension);
            arguments.push_back(std::move(filter));
        }
    }
    // This question covers the name as chosen; a name that gets its extension afterwards is
    // checked by confirmAddedExtension.
    if (request.mode == CFileDialogRequest::kModeSave)
        arguments.push_back("--confirm-overwrite");
    if (ownerNativeId != 0)
        arguments.push_back("--attach=" + std::to_string(ownerNativeId));
    return arguments;
}

std::vector<std::string> kdialogArguments(const CFileDialogRequest& request, uint64_t ownerNativeId)
{
    // Indexed by the mode, so the order must follow kModeOpen 0, kModeSave 1 and kModeFolder 2.
    // fileDialogArguments turns larger modes away before they get here.
    static const char* const kModeOptions[] = {"--getopenfilename", "--getsavefilename", "--getexistingdirectory"};
    std::vector<std::string> arguments{"kdialog", kModeOptions[request.mode]};
    const std::string start = startPath(request);
    // kdialog takes the start and the filter by position, so "." holds the place when there is no
    // start; otherwise the filter would be read as the start.
    arguments.push_back(start.empty() ? std::string(".") : start);
    if (request.mode != CFileDialogRequest::kModeFolder && !request.filters.isEmpty()) {
        std::string filters;
        for (const CFilterRow& row : filterRows(request)) {
            if (!filters.empty())
                filters += '\n';
            // Each pattern ends in a space, and the last space becomes the bar before the name:
            // "*.jpg *.png " turns into "*.jpg *.png|All supported files". This needs at least one
            // extension in each row, which filterRows provides.
            for (const CFlexString& extension : row.extensions)
                filters += "*." + extension.toUtf8() + " ";
            filters.back() = '|';
            filters += row.name;
        }
        arguments.push_back(std::move(filters));
    }
    if (request.mode == CFileDialogRequest::kModeOpen && request.isMultiSelect) {
        arguments.push_back("--multiple");
        // Puts each path on a line of its own, as readChosenPaths expects.
        arguments.push_back("--separate-output");
    }
    if (ownerNativeId != 0) {
        arguments.push_back("--attach");
        arguments.push_back(std::to_string(ownerNativeId));
    }
    return arguments;
}

// "/tmp/a" gives "/tmp"; "/a" and a path without a slash both give an empty string, which ends the
// search for a common folder.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

std::vector<std::string> fileDialogArguments(EDialogProgram program, const CFileDialogRequest& request,
                                             uint64_t ownerNativeId)
{
    if (request.mode > CFileDialogRequest::kModeFolder)
        return {};
    if (program == EDialogProgram::zenity)
        return zenityArguments(request, ownerNativeId);
    if (program == EDialogProgram::kdialog)
        return kdialogArguments(request, ownerNativeId);
    return {};
}

std::vector<std::string> replaceQuestionArguments(EDialogProgram program, const CFlexString& path,
                                                  uint64_t ownerNativeId)
{
    const std::string text = "A file named \"" + path.toUtf8() + "\" already exists.\nDo you want to replace it?";
    std::vector<std::string> arguments;
    if (program == EDialogProgram::zenity) {
        // Without markup the name shows as it is, whatever characters it holds.
        arguments = {"zenity", "--question", "--no-markup", std::string("--title=") + kReplaceTitle, "--text=" + text};
        if (ownerNativeId != 0)
            arguments.push_back("--attach=" + std::to_string(ownerNativeId));
    } else if (program == EDialogProgram::kdialog) {
        arguments = {"kdialog", "--title", kReplaceTitle, "--warningyesno", text};
        if (ownerNativeId != 0) {
            arguments.push_back("--attach");
            arguments.push_back(std::to_string(ownerNativeId));
        }
    }
    return arguments;
}

// "mp3" becomes "*.[mM][pP]3", so "SONG.MP3" matches too. Only ASCII letters get a pair; digits
// and the bytes of other UTF-8 characters are copied as they are.
std::string caseBlindPattern(const CFlexString& extension)
{
    std::string pattern = "*.";
    for (const char unit : extension.toUtf8()) {
        const bool isLower = unit >= 'a' && unit <= 'z';
        const bool isUpper = unit >= 'A' && unit <= 'Z';
        if (isLower || isUpper) {
            pattern += '[';
            pattern += char(isUpper ? unit - 'A' + 'a' : unit);
            pattern += char(isLower ? unit - 'a' + 'A' : unit);
            pattern += ']';
        } else {
            pattern += unit;
        }
    }
    return pattern;
}

void readChosenPaths(const std::string& output, bool isMultiSelect, COwnedArray<CFlexString>& results)
{
    if (!isMultiSelect) {
        // One path, which may itself hold line feeds: only the program's final one is dropped.
        const size_t length = !output.empty() && output.back() == '\n' ? output.size() - 1 : output.size();
        if (length > 0)
            results.addNew(CFlexString::fromUtf8(output.data(), int(length)));
        return;
    }
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        // Skips blank lines, so the final line feed adds no empty path.
        if (end > start)
            paths.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    // A single path stays whole, because sendResult splits off the name itself.
    if (paths.size() == 1) {
        results.addNew(CFlexString::fromUtf8(paths[0].data(), int(paths[0].size())));
        return;
    }
    if (paths.empty())
        return;
    // Files picked from several folders (recent files, a search) are named from their common folder.
    std::string folder = folderOf(paths[0]);
    // Goes up from the first path's folder until it contains each path: for "/a/b/x" and "/a/c/y"
    // it shrinks from "/a/b" to "/a". The slash added for the comparison keeps "/a/b" from
    // matching "/a/bc/z".
    for (const std::string& path : paths)
        while (!folder.empty() && path.compare(0, folder.size() + 1, folder + "/") != 0)
            folder = folderOf(folder);
    // An empty common folder means the root. It is given as "/" because sendResult takes an empty
    // first result for no choice at all.
    const std::string shownFolder = folder.empty() ? std::string("/") : folder;
    results.addNew(CFlexString::fromUtf8(shownFolder.data(), int(shownFolder.size())));
    for (const std::string& path : paths) {
        // Skips the folder and its slash, so a name can itself hold slashes: under "/a", the path
        // "/a/b/x" becomes "b/x".
        const std::string name = path.substr(folder.size() + 1);
        results.addNew(CFlexString::fromUtf8(name.data(), int(name.size())));
    }
}

} // namespace qlx
