// A question of a job waiting to be shown: from a failed conversion (an error) or a plain
// yes/no/cancel question. Owned by the scheduler's question queue; UI thread.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

struct CProcessQuestion : CPooled {
    bool isError = false;
    std::int32_t processId = 0; // the asking job's
    CFlexString title;          // of the popup: the job's input path
    CFlexString message;        // for an error, every line of its chain
};

} // namespace qlx
