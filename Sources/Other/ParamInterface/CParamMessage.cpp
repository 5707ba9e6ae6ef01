/*
 * Writes message fields into a buffer and runs received messages. The constructor writes the event
 * name first because runMessageEvent reads it first and leaves the reader at the fields for the
 * handler.
 */
#include "Other/ParamInterface/CParamMessage.h"

#include "Core/Objects/CObject.h"
#include "Core/Streams/CMemoryReader.h"

namespace qlx {

CParamMessageWriter::CParamMessageWriter(const char* eventName)
{
    writeString(eventName);
}

void CParamMessageWriter::check(CErrorChain* error)
{
    // Logging comes first, as the error is gone after discardError.
    logError(error);
    discardError(error);
}

void CParamMessageWriter::writeInt(std::int32_t value)
{
    check(mBuffer.write(&value, 4));
}

void CParamMessageWriter::writeDouble(double value)
{
    check(mBuffer.write(&value, 8));
}

void CParamMessageWriter::writeString(const CFlexString& text)
{
    check(mBuffer.writeString(text));
}

CErrorChain* readMessageFlag(CInputStream& stream, bool& flag)
{
    std::int32_t value = 0;
    if (CErrorChain* error = stream.read32(value))
        return QLX_PASS(error);
    flag = value != 0;
    return nullptr;
}

CErrorChain* runMessageEvent(CObject& receiver, CMemoryReader*& current, CMemoryReader& message)
{
    // A handler may run another message on the same receiver; restoring the outer reader, on
    // failure too, lets the interrupted handler continue reading its own fields.
    CMemoryReader* outer = current;
    current = &message;
    CFlexString eventName;
    CErrorChain* error = message.readString(eventName);
    if (!error)
        error = receiver.runEvent(eventName);
    current = outer;
    return error ? QLX_PASS(error) : nullptr;
}

} // namespace qlx
