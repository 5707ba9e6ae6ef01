// The wire form of the parameter link's messages: the event name as a stream string, then each
// field through the stream writers (4-byte little-endian ints, flags as 0 or 1, 8-byte doubles,
// strings as count and UTF-8, records in their own stream forms), never as structs.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Streams/CInputStream.h"
#include "Core/Streams/CWriteSeqBuffer.h"

#include <cstdint>

namespace qlx {

class CMemoryReader;
class CObject;

// One message being written. A field that fails to write is logged and dropped, and writing goes
// on: the message is sent all the same. Used by one thread at a time.
class CParamMessageWriter {
public:
    explicit CParamMessageWriter(const char* eventName);
    CParamMessageWriter(const CParamMessageWriter&) = delete;
    CParamMessageWriter& operator=(const CParamMessageWriter&) = delete;

    void writeInt(std::int32_t value);
    void writeFlag(bool value) { writeInt(value ? 1 : 0); }
    void writeDouble(double value);
    void writeString(const CFlexString& text);
    // For a record's own writer: the stream, and where its result goes.
    COutputStream& getStream() { return mBuffer; }
    void check(CErrorChain* error);

    // The message's bytes, moved out.
    void take(CInlineBuf<std::uint8_t>& message) { mBuffer.takeData(message); }

private:
    CWriteSeqBuffer mBuffer{2048};
};

// Readers of the field kinds that have no typed read of their own.
[[nodiscard]] CErrorChain* readMessageFlag(CInputStream& stream, bool& flag);

// Runs a received message as the receiver's event of the message's first field; current is the
// receiver's reader of the running message, the message while it runs (messages nest).
[[nodiscard]] CErrorChain* runMessageEvent(CObject& receiver, CMemoryReader*& current, CMemoryReader& message);

} // namespace qlx
