// Texts of the tests: a string in UTF-8, and the first line of an error chain.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"

#include <string>

namespace testsupport {

inline std::string text(const qlx::CFlexString& value)
{
    return value.toUtf8();
}

// The chain's first line, or "" for success; the chain is deleted.
inline std::string takeFirstLine(qlx::CErrorChain* error)
{
    std::string line = error && error->lines().count() ? text(*error->lines()[0]) : std::string();
    qlx::discardError(error);
    return line;
}

// Every line of the chain, or "" only for success (a chain of location lines alone is an error
// too); the chain is deleted.
inline std::string takeAllLines(qlx::CErrorChain* error)
{
    return text(qlx::takeErrorText(error));
}

} // namespace testsupport
