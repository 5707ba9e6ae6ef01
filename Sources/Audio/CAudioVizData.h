// Visualisation records: one unit of visualisation data (a meter pair, a text with a number, a
// spectrum or a set of square grids). A "viz-data" message carries them inside its frames, each
// body preceded by its type and byte size; the receiving side rebuilds them with createFromStream.
// The meaning of the carried values belongs to the views that draw them.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CCheckedObject.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CAudioVizData : public CCheckedObject, public CPooled {
public:
    static constexpr std::int32_t kTypeMeter = 0;
    static constexpr std::int32_t kTypeInfo = 1;
    static constexpr std::int32_t kTypeSpectrum = 3;
    static constexpr std::int32_t kTypeVScope = 4;

    // One record as a frame writer wrote it (type, body size, body). A known type replaces the
    // holder's record only once read completely; an unknown type is skipped by its size and leaves
    // the holder empty. On error the holder keeps what it had.
    [[nodiscard]] static CErrorChain* createFromStream(CInputStream& stream, CAudioVizData** holder);

    std::int32_t getType() const { return mType; }
    // The header, then each class's own fields (the type is not part of the body).
    [[nodiscard]] virtual CErrorChain* write(COutputStream& stream) const;
    [[nodiscard]] virtual CErrorChain* read(CInputStream& stream);

    std::int32_t index = -1; // -1 matches every listener of the receiving side
    std::int32_t channel = 0;
    std::int32_t extra = 0;
    double time = 0.0; // in the units of a "viz-data" message's time
    std::int32_t kind = 0;

protected:
    explicit CAudioVizData(std::int32_t type) : mType(type) {}

private:
    const std::int32_t mType;
};

class CAudioVizDataMeter : public CAudioVizData {
public:
    CAudioVizDataMeter() : CAudioVizData(kTypeMeter) {}
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const override;
    [[nodiscard]] CErrorChain* read(CInputStream& stream) override;

    double valueA = 0.0;
    double valueB = 0.0;
};

class CAudioVizDataInfo : public CAudioVizData {
public:
    CAudioVizDataInfo() : CAudioVizData(kTypeInfo) {}
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const override;
    [[nodiscard]] CErrorChain* read(CInputStream& stream) override;

    CFlexString text;
    std::int32_t number = 0;
};

class CAudioVizDataSpectrum : public CAudioVizData {
public:
    CAudioVizDataSpectrum() : CAudioVizData(kTypeSpectrum) {}
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const override;
    [[nodiscard]] CErrorChain* read(CInputStream& stream) override;

    CInlineBuf<double> bins;
    double param1 = 0.0;
    std::int32_t param2 = 0;
    std::int32_t param3 = 0;
    double param4 = 0.0;
    std::int32_t param5 = 0;
};

// Square grids over one run of cells: grid i has side s(i) and takes s(i)*s(i) cells after those
// of the grids before it. The grids never need more cells than there are.
class CAudioVizDataVScope : public CAudioVizData {
public:
    struct SGrid {
        std::int32_t side = 0;
        std::int32_t firstCell = 0;
    };

    CAudioVizDataVScope() : CAudioVizData(kTypeVScope) {}
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const override;
    // Fails on a negative side or grids that need more cells than the record carries.
    [[nodiscard]] CErrorChain* read(CInputStream& stream) override;
    // The cells and the sides, and the grids laid out over them (the same checks as read).
    [[nodiscard]] CErrorChain* setGrids(const CInlineBuf<std::uint32_t>& cellValues, const CInlineArray<std::int32_t>& sides);

    const CInlineBuf<std::uint32_t>& getCells() const { return mCells; }
    const CInlineArray<SGrid>& getGrids() const { return mGrids; }

private:
    // Lays the grids out from mSides; an error leaves no grids.
    [[nodiscard]] CErrorChain* layOutGrids();

    CInlineBuf<std::uint32_t> mCells;
    CInlineArray<std::int32_t> mSides;
    CInlineArray<SGrid> mGrids;
};

} // namespace qlx
