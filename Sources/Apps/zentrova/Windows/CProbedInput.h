// What the windows that start a conversion read of the main window's last probe of an input file.
#pragma once

#include <cstdint>

namespace qlx {

class CProbedInput {
public:
    // The sample rate of the last input file probed successfully; 0 when none was.
    virtual std::int32_t getInputSampleRate() const = 0;

protected:
    ~CProbedInput() = default;
};

} // namespace qlx
