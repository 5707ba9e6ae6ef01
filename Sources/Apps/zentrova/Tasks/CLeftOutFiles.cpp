#include "Apps/zentrova/Tasks/CLeftOutFiles.h"

#include "Core/Text/NumberText.h"

namespace qlx {

void CLeftOutFiles::reset(const CFlexString& folder, const CFlexString& prefix, const CFlexString& suffix)
{
    mFolder = folder;
    mPrefix = prefix;
    mSuffix = suffix;
    mEntries.clear();
}

void CLeftOutFiles::add(EReason reason, const CFlexString& path, const CFlexString& output, const CFlexString& winner)
{
    CEntry* entry = mEntries.addNew();
    entry->reason = reason;
    entry->path = path;
    entry->output = output;
    entry->winner = winner;
}

std::int32_t CLeftOutFiles::count(EReason reason) const
{
    std::int32_t found = 0;
    for (const CEntry* entry : mEntries)
        found += entry->reason == reason;
    return found;
}

std::int32_t CLeftOutFiles::countFiles() const
{
    return mEntries.count() - count(EReason::workFile);
}

CFlexString CLeftOutFiles::belowFolder(const CFlexString& path) const
{
    if (mFolder.isEmpty() || path.length() <= mFolder.length() || !(path.substring(0, mFolder.length()) == mFolder))
        return path;
    const int start = mFolder.length() + (path.unitAt(mFolder.length()) == '/' ? 1 : 0);
    return path.substring(start);
}

CFlexString CLeftOutFiles::listNames(EReason reason) const
{
    CFlexString names;
    for (const CEntry* entry : mEntries) {
        if (entry->reason != reason)
            continue;
        if (!names.isEmpty())
            names.appendChars(", ");
        names.append(belowFolder(entry->path));
        if (reason == EReason::sameOutput) {
            names.appendChars(" (");
            names.append(belowFolder(entry->winner));
            names.appendChars(" is converted to ");
            names.append(belowFolder(entry->output));
            names.appendChar(')');
        }
    }
    return names;
}

CFlexString CLeftOutFiles::makeMessage() const
{
    struct CReasonText {
        EReason reason;
        const char* text;
    };
    static const CReasonText kReasons[] = {
        {EReason::outputExists, "Their output file exists already, and a batch never replaces a file (%1): %2"},
        {EReason::outputIsLink, "Their output name is a symbolic link, which a batch never replaces (%1): %2"},
        {EReason::earlierResult,
         "Named as this batch names its results (prefix '%3', suffix '%4'), taken for results of an earlier "
         "batch (%1): %2"},
        {EReason::sameOutput,
         "Their output name is that of a file before them in the folder's order, which is converted (%1): %2"},
    };
    COwnedArray<CFlexString> arguments;
    arguments.addNew(mFolder);
    arguments.addNew(formatInt(countFiles()));
    CFlexString message;
    if (countFiles() > 0)
        message = CFlexString(countFiles() == 1 ? "In the folder '%1', 1 file was left out and not converted."
                                                : "In the folder '%1', %2 files were left out and not converted.")
                      .format(arguments);
    else
        message = CFlexString("In the folder '%1':").format(arguments);
    for (const CReasonText& reason : kReasons) {
        const std::int32_t found = count(reason.reason);
        if (found == 0)
            continue;
        COwnedArray<CFlexString> reasonArguments;
        reasonArguments.addNew(formatInt(found));
        reasonArguments.addNew(listNames(reason.reason));
        reasonArguments.addNew(mPrefix);
        reasonArguments.addNew(mSuffix);
        message.appendChars("\n");
        message.append(CFlexString(reason.text).format(reasonArguments));
    }
    if (const std::int32_t found = count(EReason::workFile)) {
        COwnedArray<CFlexString> workArguments;
        workArguments.addNew(formatInt(found));
        workArguments.addNew(listNames(EReason::workFile));
        message.appendChars("\n");
        message.append(CFlexString("Work files of conversions that did not end, or that another program is still "
                                   "writing, were found and not deleted (%1): %2")
                           .format(workArguments));
    }
    return message;
}

} // namespace qlx
