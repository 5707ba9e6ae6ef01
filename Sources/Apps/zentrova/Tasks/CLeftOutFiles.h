// The files of a batch folder that the task list leaves out, each with its reason, and the one
// message that names them to the user once the batch is done. Made by the task list builder on
// the user-interface thread; the process-manager window keeps it until it closes.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CLeftOutFiles {
public:
    enum class EReason {
        earlierResult, // named as this batch names its results
        outputExists,  // its output name holds a file already
        outputIsLink,  // its output name is a symbolic link, broken or not
        sameOutput,    // a file before it in the scan's order has the same output name
        workFile,      // a temporary file of a conversion that did not end (never deleted here)
    };

    // The folder and the naming the batch was built with; empties the list.
    void reset(const CFlexString& folder, const CFlexString& prefix, const CFlexString& suffix);
    // path as the scan gave it; output its output name; winner the input converted to that name
    // (sameOutput only).
    void add(EReason reason, const CFlexString& path, const CFlexString& output = CFlexString(),
             const CFlexString& winner = CFlexString());

    bool isEmpty() const { return mEntries.isEmpty(); }
    // The audio files left out, without the work files.
    std::int32_t countFiles() const;
    std::int32_t count(EReason reason) const;
    // The text of the "Files left out" message: the folder, then a line per reason that occurs
    // with the first names below the folder, in the scan's order, and the count of the others.
    // Its length is bounded, however many files a folder leaves out, so the message fits a screen.
    CFlexString makeMessage() const;

private:
    struct CEntry : CPooled {
        EReason reason = EReason::earlierResult;
        CFlexString path;
        CFlexString output;
        CFlexString winner;
    };
    static constexpr std::int32_t kNamesListed = 5; // of each reason; the others are counted
    static constexpr int kNameUnits = 80;           // of a name's end kept, after a leading "…"

    // name, or its last kNameUnits units after a "…".
    static CFlexString shortened(const CFlexString& name);
    // path without the folder and its "/" (whole when outside it).
    CFlexString belowFolder(const CFlexString& path) const;
    // "a.wav, b.wav, and 3 more" of the entries of reason; a sameOutput entry with the file that
    // wins its name.
    CFlexString listNames(EReason reason) const;

    CFlexString mFolder;
    CFlexString mPrefix;
    CFlexString mSuffix;
    COwnedArray<CEntry> mEntries; // in the scan's order, work files last
};

} // namespace qlx
