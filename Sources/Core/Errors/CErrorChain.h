// The error chain: how every operation of the system reports failure. An operation that can fail
// returns a CErrorChain* (null = success) and is declared [[nodiscard]]: the caller owns a returned
// chain and must pass it on (QLX_PASS, adding its own location line), end it with one of the taking
// operations below, or delete it. No exceptions are thrown.
//
//     if (CErrorChain* error = stream.read(buffer, byteCount))
//         return QLX_PASS(error);
//     return QLX_ERROR("@qlxstr_CFoo_bar_TooLong Length %1 too long.", byteCount);
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/COwnedArray.h"

#include <cstdint>
#include <string>

namespace qlx {

// A system error code (an errno value) given to a message, which shows it with its words.
struct CSystemErrorCode {
    int code;
};

// An argument of an error message ("%1" to "%5"): a text, an integer written in decimal, or a
// system error code with its words ("28: No space left on device"). Lives only for the call it is
// passed to.
class CErrorArg {
public:
    CErrorArg() : mText(&getEmptyString()) {}
    CErrorArg(const CFlexString& text) : mText(&text) {}
    CErrorArg(const char* chars);
    CErrorArg(int value);
    CErrorArg(unsigned value);
    CErrorArg(long value);
    CErrorArg(long long value);
    CErrorArg(CSystemErrorCode systemError);
    CErrorArg(const CErrorArg&) = delete;
    CErrorArg& operator=(const CErrorArg&) = delete;

    const CFlexString& text() const { return *mText; }

private:
    CFlexString mOwned;
    const CFlexString* mText;
};

class CErrorChain;

// Adds to previous (or to a new chain when it is null) the expanded message as a message line, unless
// the message is empty, and then the location line; returns the chain. A message that starts with an
// "@" identifier and a blank loses the identifier; "%1" to "%5" become the arguments, "%%" a percent
// sign. The location names sourcePath without its file extension and line, plus the object's full
// name when it is not empty. A new chain with an empty message starts with an empty message line.
[[nodiscard]] CErrorChain* makeError(CErrorChain* previous, const CFlexString& sourcePath, int32_t line,
                                     const CFlexString& objectFullName, const CFlexString& message,
                                     const CErrorArg& argument1 = {}, const CErrorArg& argument2 = {},
                                     const CErrorArg& argument3 = {}, const CErrorArg& argument4 = {},
                                     const CErrorArg& argument5 = {});

// A failure on its way up the call stack: a message line, then one location line per level that
// passed it on ("Core/CInputStream( 45 )", or "... ) // " and an object's full name); a caller may add
// further message lines. Owns its lines; belongs to the thread that holds it.
class CErrorChain : public CPooled {
public:
    CErrorChain(const CErrorChain&) = delete;
    CErrorChain& operator=(const CErrorChain&) = delete;

    const COwnedArray<CFlexString>& lines() const { return mLines; }
    // Every line followed by a line feed, the last one too; UTF-16 when a line is.
    CFlexString getText() const;

private:
    CErrorChain() = default; // chains are made by makeError
    friend CErrorChain* makeError(CErrorChain*, const CFlexString&, int32_t, const CFlexString&,
                                  const CFlexString&, const CErrorArg&, const CErrorArg&, const CErrorArg&,
                                  const CErrorArg&, const CErrorArg&);
    COwnedArray<CFlexString> mLines;
};

// The chain's text (getText), after which the chain is deleted; null gives the empty string.
CFlexString takeErrorText(CErrorChain* chain);
// Empties text; for a chain, puts its first line (or with allLines every line) into it, each followed
// by CR LF, deletes the chain and returns true. Null returns false.
bool takeErrorMessage(CErrorChain* chain, CFlexString& text, bool allLines);
// Deletes the chain; returns whether there was one.
bool discardError(CErrorChain* chain);
// Writes every line to the debug log (UTF-16 narrowed to its low bytes, at most 1023 bytes a line).
// The chain stays with the caller; null writes nothing.
void logError(const CErrorChain* chain);
// logError, then discardError: for errors that are dropped.
void logAndDiscardError(CErrorChain* chain);
// Whether a line (as the debug log holds it) is a location line that makeError writes: a logged
// chain is found in the log by these.
bool isLocationLine(const std::string& line);
// The first maxByteCount units of text as 8-bit bytes (UTF-16 units narrowed to their low byte), as
// the debug log writes them.
std::string narrowForDebugLog(const CFlexString& text, int maxByteCount = 1023);

} // namespace qlx

// A new chain raised here: QLX_ERROR(message, arguments...).
#define QLX_ERROR(...) ::qlx::makeError(nullptr, __FILE__, __LINE__, ::qlx::getEmptyString(), __VA_ARGS__)
// A new chain raised here for the object of that full name: QLX_ERROR_OBJ(fullName, message, arguments...).
#define QLX_ERROR_OBJ(fullName, ...) ::qlx::makeError(nullptr, __FILE__, __LINE__, fullName, __VA_ARGS__)
// Passes a chain on with the location line of this place.
#define QLX_PASS(chain) \
    ::qlx::makeError(chain, __FILE__, __LINE__, ::qlx::getEmptyString(), ::qlx::getEmptyString())
#define QLX_PASS_OBJ(chain, fullName) \
    ::qlx::makeError(chain, __FILE__, __LINE__, fullName, ::qlx::getEmptyString())
// Passes a chain on with a message of this level and the location line: QLX_PASS_MSG(chain, message, arguments...).
#define QLX_PASS_MSG(chain, ...) \
    ::qlx::makeError(chain, __FILE__, __LINE__, ::qlx::getEmptyString(), __VA_ARGS__)
