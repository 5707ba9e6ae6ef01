// Helpers shared by the stream and compressed-record tests.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Streams/COutputStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace streamtest {

using Bytes = std::vector<std::uint8_t>;

// The lines of a chain as UTF-8 texts; the chain is deleted. Null gives no lines.
inline std::vector<std::string> takeLines(qlx::CErrorChain* chain)
{
    std::vector<std::string> lines;
    if (chain)
        for (const qlx::CFlexString* line : chain->lines())
            lines.push_back(line->toUtf8());
    qlx::discardError(chain);
    return lines;
}

// The message line of a chain, or "" for success; the chain is deleted.
inline std::string takeMessage(qlx::CErrorChain* chain)
{
    const std::vector<std::string> lines = takeLines(chain);
    return lines.empty() ? std::string() : lines.front();
}

// Whether a location line names the source (a path below Sources/ without extension, "Core/CFoo").
inline bool isLocationIn(const std::string& line, const std::string& source)
{
    const std::size_t at = line.find(source + "( ");
    return at != std::string::npos && (at == 0 || line[at - 1] == '/');
}

inline qlx::CInlineBuf<std::uint8_t> toBuffer(const Bytes& bytes)
{
    qlx::CInlineBuf<std::uint8_t> buffer;
    buffer.allocate(int(bytes.size()));
    for (std::size_t index = 0; index < bytes.size(); ++index)
        buffer[int(index)] = bytes[index];
    return buffer;
}

inline Bytes toBytes(const qlx::CInlineBuf<std::uint8_t>& buffer) { return Bytes(buffer.begin(), buffer.end()); }

// Keeps every write as it came; fails every write from the given one on (counted from 0).
class CRecordingOutput : public qlx::COutputStream {
public:
    explicit CRecordingOutput(int failingWrite = -1) : mFailingWrite(failingWrite) {}

    qlx::CErrorChain* write(const void* buffer, std::int32_t byteCount) override
    {
        if (mFailingWrite >= 0 && int(writes.size()) >= mFailingWrite)
            return QLX_ERROR("@qlxstr_Test_write_Refused Refused %1 bytes.", byteCount);
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        writes.emplace_back(bytes, bytes + byteCount);
        return nullptr;
    }

    Bytes joined() const
    {
        Bytes all;
        for (const Bytes& piece : writes)
            all.insert(all.end(), piece.begin(), piece.end());
        return all;
    }

    std::vector<Bytes> writes;

private:
    int mFailingWrite;
};

} // namespace streamtest
