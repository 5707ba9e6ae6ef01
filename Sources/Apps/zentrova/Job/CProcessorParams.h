// The task record of one conversion: made by the process-manager window, which owns its records
// in the task list, and copied whole into every conversion job. Belongs to one thread at a time.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

struct CProcessorParams : CPooled {
    CFlexString inputFile;         // the file to convert
    std::int32_t processId = 0;    // 0 for a single file, else the position in the folder scan
    double bandwidth = 99;         // percent of the band kept; the transition band is 100 - bandwidth
    std::int32_t bitDepth = 16;    // output bits per sample: 0 keeps the input's, 32 and 64 are float
    CFlexString writeFile;         // the file the job writes: a temporary name beside outputFile
    std::int32_t reserved = 0;     // carried with the record, read by nobody
    std::int32_t outSampleRate = 44100; // the rate in the output's header; -1 when not a whole number > 0
    bool isDeleteOriginal = false; // delete the input after a successful conversion
    CFlexString outputFile;        // the name the output has when the job is done
    double resampleFreq = 44100;   // the resamplers' target rate in Hz; may have a fraction
    // Whether the move to outputFile may replace a file there: a single file the user chose, yes;
    // a batch output, never.
    bool canReplaceOutput = false;

    // Copies every field of other; returns this record.
    CProcessorParams& assign(const CProcessorParams& other)
    {
        *this = other;
        return *this;
    }
};

} // namespace qlx
