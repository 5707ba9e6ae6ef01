// The "def-values" text of a definition, read through the description's converters; apart from the
// storage itself, which the description holds.
#include "Audio/CAudioParamStorage.h"

#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamInfo.h"

namespace qlx {

// Cuts the text into tokens in a single pass and stores each one at (group, element, slot). With
// element size 2, "1 2,3 4;5 6" gives group 0 the elements (1, 2) and (3, 4) and group 1 the
// element (5, 6). On an error the storage keeps what was added so far.
CErrorChain* CAudioParamStorage::parseDefValues(CAudioParamStorage& storage, const CFlexString& text,
                                                const CAudioParamInfo& info)
{
    storage.setFormat(info.getFormat());
    const std::int32_t elementSize = storage.mFormat.elementSize;
    std::int32_t group = 0, element = 0, slot = 0, tokenStart = 0;
    const std::int32_t length = text.length();
    // Runs one step past the last character, where a pretended ";" closes the final token, so the
    // text needs no terminator of its own.
    for (std::int32_t position = 0; position <= length; ++position) {
        const bool isEnd = position == length;
        const unsigned unit = isEnd ? unsigned(';') : text.unitAt(position);
        const bool endsElement = unit == ',' || unit == ';';
        // With element size 1 a blank belongs to the token, so a string item may contain blanks.
        if (!endsElement && !(unit == ' ' && elementSize >= 2))
            continue;
        const CFlexString token = text.substring(tokenStart, position - tokenStart);
        tokenStart = position + 1;
        // Too many slots: "1 2 3" with element size 2 reaches slot 2 and fails here.
        if (slot >= elementSize)
            return QLX_ERROR("@qlxstr_CAudioParamStorage_parseDefValues_Error Default values parsing error.");
        double value = 0.0;
        switch (storage.mFormat.dataType) {
        case CAudioParamFormat::kTypeNumber: {
            const CAudioParamConverter* converter = slot < info.converters.count() ? info.converters[slot] : nullptr;
            bool isValid = false;
            if (converter)
                value = converter->textToValue(info, slot, token, &isValid);
            // A slot without a converter leaves isValid false and fails too.
            if (!isValid)
                return QLX_ERROR("@qlxstr_CAudioParamStorage_parseDefValues_Error Default values parsing error.");
            break;
        }
        case CAudioParamFormat::kTypeString:
            value = storage.mData.addString(token);
            break;
        default:
            // The token's text is not used for raw items; it only makes room for one empty item.
            value = storage.mData.addEmptyRaw();
            break;
        }
        storage.addDefValue(group, element, slot, value);
        if (endsElement && slot + 1 != elementSize)
            return QLX_ERROR("@qlxstr_CAudioParamStorage_parseDefValues_NoElements Not enough default elements at pos %1.",
                             position);
        if (!endsElement) {
            ++slot;
        } else if (unit == ',') {
            ++element;
            slot = 0;
        } else {
            ++group;
            element = slot = 0;
        }
    }
    // Group 0 also becomes the defaults. The count is in doubles: two elements of size 2 pass 4.
    storage.setDefaults(storage.getGroupValues(0), storage.getElementCount(0) * elementSize, &storage.mData);
    return nullptr;
}

} // namespace qlx
