// CColor: a colour of the user interface, kept as a ramp of 256 tones of one hue (entry 255 is the
// colour itself, lower entries the same hue and chroma at lower lightness) plus an opacity that
// scales how strongly it is drawn. Grey-scale image layers pick their tones from the table, so one
// palette colour tints every image drawn in it. Owns its table (a pooled block of 1024 bytes).
// Built and loaded on one thread; afterwards read by any number of render threads.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Errors/CErrorChain.h"

#include <cstdint>

namespace qlx {

class CInputStream;
class COutputStream;

class CColor : public CPooled {
public:
    static constexpr int kEntryCount = 256;
    static constexpr int kTableByteCount = kEntryCount * 4;
    // The stored record: opacity, then the red, green and blue planes of the 256 entries.
    static constexpr int kRecordByteCount = 8 + 3 * kEntryCount;

    // Opacity 1.0, no table, change count 0.
    CColor() = default;
    CColor(const CColor& other);
    CColor& operator=(const CColor& other);
    ~CColor();

    // Fills all 256 entries from an sRGB colour (red, green, blue 0..255) through CIE L*a*b*:
    // contrast shapes the ramp (0.5 linear, 0 steep, 1 flat); brightness is added to the top
    // lightness in L* units; opacity is stored as it is. Counts one change.
    void buildGradient(int red, int green, int blue, double contrast, double opacity, double brightness);

    // The 776-byte record (no header). save needs a table; load keeps the change count.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);
    [[nodiscard]] CErrorChain* save(COutputStream& stream) const;

    // Gives a colour without a table one of grey 64 throughout (what a colour that was never
    // built shows); a colour with a table keeps it.
    void ensureTable();

    double getOpacity() const { return mOpacity; }
    void setOpacity(double opacity) { mOpacity = opacity; }
    // 256 entries of blue, green, red, alpha (always 255); null before the first build or load.
    const std::uint8_t* getTable() const { return mTable; }
    // The table, or for a colour without one a table that is white throughout: what drawing code
    // hands to row functions that index the table unchecked (a tableless colour draws white, as a
    // fill with it does).
    const std::uint8_t* getTableOrWhite() const;
    // The entry a fill draws with: entry index of the table, white when the index is outside
    // 0..255 or there is no table (B, G, R, A; the alpha byte is not meant to be used).
    const std::uint8_t* getEntryOrWhite(std::int32_t index) const;
    std::int32_t getChangeCount() const { return mChangeCount; }

private:
    double mOpacity = 1.0;         // 0..1, multiplies the weight the colour is drawn with
    std::uint8_t* mTable = nullptr; // owned pooled block of kTableByteCount bytes, or null
    std::int32_t mChangeCount = 0; // +1 per build
};

// The saturated colour of a hue in 0..1 (1 gives red again, like 0): red, green, blue in 0..1.
void hueToRGB(double hue, double rgb[3]);

} // namespace qlx
