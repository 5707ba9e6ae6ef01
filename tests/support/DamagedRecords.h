// Damaged compressed records for the readers' tests, and the process's peak memory around a read:
// a record that declares many megabytes of zeros in a few kilobytes (made without holding them),
// and the growth of the resident peak while a step runs.
#pragma once

#include "Core/Streams/CompressedRecord.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A zlib-form record of the id that unpacks to byteCount zero bytes, streamed through deflate.
inline std::string zerosRecord(std::int32_t id, std::int32_t byteCount)
{
    std::string record(12, '\0');
    std::memcpy(&record[0], &id, 4);
    std::memcpy(&record[4], &byteCount, 4);
    const std::int32_t check = qlx::computeRecordHeaderCheck(reinterpret_cast<const std::uint8_t*>(&record[4]), 4);
    std::memcpy(&record[8], &check, 4);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<unsigned char> zeros(1 << 16, 0), out(1 << 16);
    for (std::int64_t left = byteCount;;) {
        const auto chunk = static_cast<uInt>(std::min<std::int64_t>(left, std::int64_t(zeros.size())));
        left -= chunk;
        stream.next_in = zeros.data();
        stream.avail_in = chunk;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, flush);
            record.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (result == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    return record;
}

inline void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
inline std::int64_t statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size()));
    return -1;
}

// How far the resident peak rose above the resident size while step ran, in bytes: the peak is
// reset first (Linux's clear_refs), so earlier peaks of the process do not count.
inline std::int64_t peakGrowthOf(const std::function<void()>& step)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t before = statusKilobytes("VmRSS");
    step();
    return (statusKilobytes("VmHWM") - before) * 1024;
}

} // namespace testsupport
