/*
 * Collects the files a batch skipped and words them as one message. reset starts a batch and
 * stores its folder and naming, add appends an entry per file, and makeMessage reads them all
 * without changing anything. Counts and name lists are worked out from the entries on each call,
 * so no separate totals have to be kept in step.
 */
#include "Apps/zentrova/Tasks/CLeftOutFiles.h"

#include "Core/Text/NumberText.h"

namespace qlx {

void CLeftOutFiles::reset(const CFlexString& folder, const CFlexString& prefix, const CFlexString& suffix)
{
    mFolder = folder;
    mPrefix = prefix;
    mSuffix = suffix;
    // Entries of the previous batch must go, since their paths would be cut against the new
    // folder.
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
    // The comparison adds 1 for a match and 0 otherwise.
    for (const CEntry* entry : mEntries)
        found += entry->reason == reason;
    return found;
}

std::int32_t CLeftOutFiles::countFiles() const
{
    // Work files are leftovers, not inputs, so they do not count as files that were not converted.
    return mEntries.count() - count(EReason::workFile);
}

CFlexString CLeftOutFiles::belowFolder(const CFlexString& path) const
{
    if (mFolder.isEmpty() || path.length() <= mFolder.length() || !(path.substring(0, mFolder.length()) == mFolder))
        return path;
    // Folder "/in" and path "/in/sub/a.wav" give start 4 and "sub/a.wav". A folder that already
    // ends in "/" has no further slash to skip, so nothing is added.
    const int start = mFolder.length() + (path.unitAt(mFolder.length()) == '/' ? 1 : 0);
    return path.substring(start);
}

CFlexString CLeftOutFiles::shortened(const CFlexString& name)
{
    if (name.length() <= kNameUnits)
        return name;
    // The end is kept because it holds the file name: of 100 units, the first 20 go and 80 stay
    // behind the "…".
    int start = name.length() - kNameUnits;
    // A low surrogate here has lost its first half to the cut, so it is dropped too and 79 units
    // stay.
    if (const unsigned unit = name.unitAt(start); unit >= 0xDC00 && unit <= 0xDFFF)
        ++start; // not half a surrogate pair
    CFlexString cut(u"\u2026");
    cut.append(name.substring(start));
    return cut;
}

CFlexString CLeftOutFiles::listNames(EReason reason) const
{
    CFlexString names;
    std::int32_t listed = 0;
    for (const CEntry* entry : mEntries) {
        // Entries of different reasons are mixed in one list, so the loop skips the others and
        // stops adding names after kNamesListed.
        if (entry->reason != reason || listed == kNamesListed)
            continue;
        // The increment happens for each listed name, while the old value decides on the
        // separator, so the first name gets none.
        if (listed++ > 0)
            names.appendChars(", ");
        names.append(shortened(belowFolder(entry->path)));
        if (reason == EReason::sameOutput) {
            names.appendChars(" (");
            // Each of the three names in such an entry is shortened separately, which keeps the
            // entry's length bounded.
            names.append(shortened(belowFolder(entry->winner)));
            names.appendChars(" is converted to ");
            names.append(shortened(belowFolder(entry->output)));
            names.appendChar(')');
        }
    }
    // With 7 entries of a reason, listed stops at 5 and the text ends in ", and 2 more".
    if (const std::int32_t more = count(reason) - listed; more > 0) {
        COwnedArray<CFlexString> arguments;
        arguments.addNew(formatInt(more));
        names.append(CFlexString(", and %1 more").format(arguments));
    }
    return names;
}

CFlexString CLeftOutFiles::makeMessage() const
{
    // The texts of one file and of several.
    struct CReasonText {
        // Both texts take the same arguments in the same order: %1 the count, %2 the names, %3 the
        // prefix, %4 the suffix. The order of the table is the order of the lines in the message.
        EReason reason;
        const char* one;
        const char* several;
    };
    // A file named as results are named may come from the main window as well as from a batch.
    static const CReasonText kReasons[] = {
        {EReason::outputExists, "Its output file exists already, and a batch never replaces a file (%1): %2",
         "Their output files exist already, and a batch never replaces a file (%1): %2"},
        {EReason::outputIsLink, "Its output name is a symbolic link, which a batch never replaces (%1): %2",
         "Their output names are symbolic links, which a batch never replaces (%1): %2"},
        {EReason::earlierResult,
         "Named as this batch names its results (prefix '%3', suffix '%4'), taken for the result of an earlier "
         "conversion (%1): %2",
         "Named as this batch names its results (prefix '%3', suffix '%4'), taken for results of earlier "
         "conversions (%1): %2"},
        {EReason::sameOutput,
         "Its output name is that of a file before it in the folder's order, which is converted (%1): %2",
         "Their output name is that of a file before them in the folder's order, which is converted (%1): %2"},
        {EReason::workFile,
         "A work file of a conversion that did not end, or that another program is still writing, was found and "
         "not deleted (%1): %2",
         "Work files of conversions that did not end, or that another program is still writing, were found and "
         "not deleted (%1): %2"},
    };
    COwnedArray<CFlexString> arguments;
    arguments.addNew(shortened(mFolder));
    // The text for one file has its number written out and uses %1 alone.
    arguments.addNew(formatInt(countFiles()));
    CFlexString message;
    // When only work files were found, no input was left out, so the heading just names the
    // folder.
    if (countFiles() > 0)
        message = CFlexString(countFiles() == 1 ? "In the folder '%1', 1 file was left out and not converted."
                                                : "In the folder '%1', %2 files were left out and not converted.")
                      .format(arguments);
    else
        message = CFlexString("In the folder '%1':").format(arguments);
    for (const CReasonText& reason : kReasons) {
        // A reason without entries gets no line; the count also chooses between the singular and
        // plural text.
        const std::int32_t found = count(reason.reason);
        if (found == 0)
            continue;
        COwnedArray<CFlexString> reasonArguments;
        reasonArguments.addNew(formatInt(found));
        reasonArguments.addNew(listNames(reason.reason));
        reasonArguments.addNew(shortened(mPrefix));
        reasonArguments.addNew(shortened(mSuffix));
        message.appendChars("\n");
        message.append(CFlexString(found == 1 ? reason.one : reason.several).format(reasonArguments));
    }
    return message;
}

} // namespace qlx
