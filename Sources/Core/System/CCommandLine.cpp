/*
 * Composes the usage text of options and stores the program's arguments. addOption checks the
 * names, builds one usage line and files the option in the name map through enterName, which
 * reports a repeated key. readCommandLine does not consult that map: it hands a program path to
 * CSystem and keeps the later elements in their order.
 */
#include "Core/System/CCommandLine.h"

#include "Core/System/CSystem.h"

#include <cstdio>
#include <cstring>

namespace qlx {

void CCommandLine::addOption(int32_t type, const char* name, const char* shortName, const char* defaultValue,
                             const char* description)
{
    if (std::strlen(name) < 2) {
        std::printf("? Optional argument's name \"%s\" is too short.\n", name);
        return;
    }
    if (std::strlen(shortName) > 1) {
        std::printf("? Optional argument's \"%s\" short name \"%s\" is too long.\n", name, shortName);
        return;
    }
    // Both refusals return before this point, so a refused option leaves no entry in the list or
    // in the name map.
    CCommandLineOption& option = *mOptions.addNew();
    option.type = type;
    const bool hasShortName = shortName[0] != 0;
    CFlexString& usage = option.usageLine;
    usage.appendChars("--");
    usage.appendChars(name);
    // A flag "loud" with short name "l" gives "--loud, -l - " before its description; its default
    // is stored but not shown.
    if (type == CCommandLineOption::kTypeFlag) {
        if (hasShortName) {
            usage.appendChars(", -");
            usage.appendChars(shortName);
        }
        usage.appendChars(" - ");
    } else {
        usage.appendChars("=<value>");
        if (hasShortName) {
            usage.appendChars(", -");
            usage.appendChars(shortName);
            usage.appendChars("<value>");
        }
        if (defaultValue[0] != 0) {
            usage.appendChars(" (default is \"");
            usage.appendChars(defaultValue);
            usage.appendChars("\") - ");
        } else {
            usage.appendChars(" (default is empty) - ");
        }
    }
    usage.appendChars(description);
    option.value = defaultValue;
    option.defaultValue = defaultValue;
    option.name = enterName(name, option, "? Optional argument's name \"%s\" is duplicate.\n", name);
    option.shortName = hasShortName
                           ? enterName(shortName, option, "? Optional argument \"%s\"'s short name \"%s\" is duplicate.\n", name)
                           : &getEmptyString();
}

const CFlexString* CCommandLine::enterName(const char* key, CCommandLineOption& option, const char* duplicateFormat,
                                           const char* name)
{
    auto* node = mNames.findOrInsert(key);
    // A key entered before already holds an option; the assignment below then points it at the new
    // one, while the earlier option stays in the list. The format for long names has one
    // placeholder, so printf ignores the extra key.
    if (node->value)
        std::printf(duplicateFormat, name, key);
    node->value = &option;
    return &node->key;
}

void CCommandLine::readCommandLine(int argumentCount, const char* const* arguments)
{
    if (argumentCount < 1)
        return;
    // A bare name was found through the search path: only the system knows the file then.
    if (std::strchr(arguments[0], '/'))
        CSystem::setProgramPath(CFlexString::fromUtf8(arguments[0], -1));
    for (int index = 1; index < argumentCount; ++index) {
        CFlexString& argument = *mArguments.addNew(CFlexString::fromUtf8(arguments[index], -1));
        if (!argument.isWide())
            argument.makeWide();
    }
}

} // namespace qlx
