// CCommandLine: the program's command line. Positional arguments only are read: registered options
// document themselves (usage lines) but an argument spelled like one is still a positional argument.
// Lives on the entry's stack for the whole run; user-interface thread only.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CTreeMap.h"

#include <cstdint>

namespace qlx {

// One registered option.
struct CCommandLineOption : CPooled {
    static constexpr int32_t kTypeFlag = 5; // takes no value; every other type takes one

    const CFlexString* name = nullptr;      // the key in the name map
    const CFlexString* shortName = nullptr; // the key in the name map, or the shared empty string
    int32_t type = 0;
    CFlexString usageLine;
    CFlexString value; // starts as the default
    CFlexString defaultValue;
    int32_t index = -1;
};

class CCommandLine {
public:
    CCommandLine() = default;
    CCommandLine(const CCommandLine&) = delete;
    CCommandLine& operator=(const CCommandLine&) = delete;

    // Registers an option (name of 2 characters or more, short name of at most 1). A name that is
    // too short or a short name that is too long is refused, a duplicate registered anyway (it
    // takes the name over): each with one diagnostic line on standard output.
    void addOption(int32_t type, const char* name, const char* shortName, const char* defaultValue,
                   const char* description);
    // Takes the program path from the first element when it names a folder (a bare name leaves the
    // path to the system) and every further element, as UTF-16, as a positional argument.
    void readCommandLine(int argumentCount, const char* const* arguments);

    int getArgumentCount() const { return mArguments.count(); }
    const CFlexString& getArgument(int index) const { return *mArguments[index]; }
    const COwnedArray<CCommandLineOption>& getOptions() const { return mOptions; }

private:
    // Enters key in the name map for option; returns the key kept there.
    const CFlexString* enterName(const char* key, CCommandLineOption& option, const char* duplicateFormat,
                                 const char* name);

    COwnedArray<CFlexString> mArguments;
    COwnedArray<CCommandLineOption> mOptions;
    CTreeMap<CFlexString, CCommandLineOption*> mNames;
};

} // namespace qlx
