// The words of errno values on Linux: glibc's descriptions, which do not follow the locale.
#include "Platform/FileHandle.h"
#include "Platform/SystemError.h"

#include <string.h>

namespace qlx {

std::string describeSystemError(int code)
{
    const char* words = code == kErrorNotRegularFile ? "Not a regular file" : ::strerrordesc_np(code);
    std::string text = std::to_string(code);
    if (words) {
        text += ": ";
        text += words;
    }
    return text;
}

} // namespace qlx
