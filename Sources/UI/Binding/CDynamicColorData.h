// CDynamicColorData: the computed form of one dynamic colour: the inputs it was last built from
// and its colours (one per gradient step, plus a hover colour for a hoverable colour), each with
// its 256-entry table. Kept by the palette under the colour's name and saved in its cache, so an
// unchanged colour is not rebuilt at the next start. Owns its colours. Built on the user-interface
// thread; read by render threads between builds.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/COwnedArray.h"
#include "Other/Colour/CColor.h"

#include <cstdint>

namespace qlx {

class CPosInputStream;
class COutputStream;

class CDynamicColorData : public CPooled {
public:
    // A tone: 0xRRGGBB, or kUnsetTone, whose components read as 255.
    static constexpr std::int32_t kUnsetTone = -1;
    // The stored record without its colours: four doubles, four int32, the hover flag.
    static constexpr std::int32_t kFixedByteCount = 4 * 8 + 4 * 4 + 1;

    // gradientSize entries (0 for a record the cache fills), and a hover colour when hoverable.
    CDynamicColorData(std::int32_t gradientSize, bool isHoverable);
    ~CDynamicColorData();
    CDynamicColorData(const CDynamicColorData&) = delete;
    CDynamicColorData& operator=(const CDynamicColorData&) = delete;

    // Rebuilds every colour from these inputs unless all equal the stored ones (doubles within a
    // relative 2^-52, tones exactly); true when it rebuilt.
    bool update(double brightness, double contrast, double opacity, std::int32_t tone, std::int32_t tone2,
                std::int32_t tone3, double hoverBrightness);

    // The stored record (little-endian): brightness, contrast, hover brightness, opacity, the
    // three tones, the entry count and the colours, the hover flag and the hover colour. A colour
    // never built is saved with the grey table it would be drawn with. load refuses a count the
    // bytes left cannot hold before it allocates.
    [[nodiscard]] CErrorChain* load(CPosInputStream& stream);
    [[nodiscard]] CErrorChain* save(COutputStream& stream);

    // The entry of a gradient position 0..1: the nearest step; a position outside gives the first.
    CColor* gradientEntry(double position) const;
    CColor* getHoverColor() const { return mHoverColor; }
    std::int32_t getGradientSize() const { return mGradient.count(); }
    bool matches(std::int32_t gradientSize, bool isHoverable) const
    {
        return mGradient.count() == gradientSize && (mHoverColor != nullptr) == isHoverable;
    }
    // The bytes left in a stream; a stream that cannot tell fails.
    [[nodiscard]] static CErrorChain* getBytesLeft(CPosInputStream& stream, std::int64_t& byteCount);
    // Gives every colour without a table the grey one, so that lookups never write.
    void ensureTables();

    double getBrightness() const { return mBrightness; }
    double getContrast() const { return mContrast; }
    double getHoverBrightness() const { return mHoverBrightness; }
    double getOpacity() const { return mOpacity; }
    std::int32_t getTone(int index) const { return mTones[index]; }

private:
    void deleteHoverColor();

    double mBrightness = -1;
    double mContrast = -1;
    double mHoverBrightness = 0;
    double mOpacity = -1;
    std::int32_t mTones[3] = {kUnsetTone, kUnsetTone, kUnsetTone};
    COwnedArray<CColor> mGradient;
    CColor* mHoverColor = nullptr;
};

} // namespace qlx
