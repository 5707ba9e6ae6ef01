/*
 * Turns visualisation records into stream bytes and rebuilds them from such bytes.
 * createFromStream picks the class from the stored type and lets its virtual read fill the new
 * record; a derived write or read runs the base header first and then its own fields. Both
 * directions must therefore handle the same fields in the same order and width. The first error
 * ends the chain of fields and is passed up. Element counts that come from the stream are checked
 * against what the stream still holds before memory is set aside for them.
 */
#include "Audio/CAudioVizData.h"

#include "Audio/StreamBounds.h"

#include <memory>

namespace qlx {

namespace {

// A type without a class here, such as 2, gives null, which createFromStream takes as the signal
// to skip the body.
CAudioVizData* makeRecord(std::int32_t type)
{
    switch (type) {
    case CAudioVizData::kTypeMeter:
        return new CAudioVizDataMeter;
    case CAudioVizData::kTypeInfo:
        return new CAudioVizDataInfo;
    case CAudioVizData::kTypeSpectrum:
        return new CAudioVizDataSpectrum;
    case CAudioVizData::kTypeVScope:
        return new CAudioVizDataVScope;
    default:
        return nullptr;
    }
}

// Reads a count, then that many items of itemByteCount bytes into buffer; the count is bounded by
// the bytes the stream still holds before anything is allocated.
template <class T>
CErrorChain* readCountedItems(CInputStream& stream, CInlineBuf<T>& buffer)
{
    std::uint32_t count = 0;
    if (CErrorChain* error = stream.read32(count))
        return QLX_PASS(error);
    if (CErrorChain* error = checkStreamCount(stream, count, sizeof(T)))
        return QLX_PASS(error);
    // The items land in a local buffer first, so a failed read leaves the caller's buffer as it
    // was.
    CInlineBuf<T> items;
    items.allocate(int(count));
    if (CErrorChain* error = stream.read(items.data(), std::int32_t(count * sizeof(T))))
        return QLX_PASS(error);
    buffer.takeOver(items);
    return nullptr;
}

// Counterpart of readCountedItems: a 32-bit count, then the items' raw bytes. Three doubles take 4
// + 24 = 28 bytes; an empty list is just the 4 bytes of its count.
template <class T>
CErrorChain* writeCountedItems(COutputStream& stream, const T* items, int count)
{
    const std::uint32_t stored = std::uint32_t(count);
    if (CErrorChain* error = stream.write(&stored, 4))
        return QLX_PASS(error);
    if (count > 0)
        if (CErrorChain* error = stream.write(items, std::int32_t(count * sizeof(T))))
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* writeInt(COutputStream& stream, std::int32_t value)
{
    return stream.write(&value, 4);
}

CErrorChain* writeDouble(COutputStream& stream, double value)
{
    return stream.write(&value, 8);
}

} // namespace

// The stored size steers only the skipping of unknown types. For a known type the record's own
// read decides how many bytes are consumed, so a field added to a write must be added to the
// matching read, or the next record starts at the wrong place.
CErrorChain* CAudioVizData::createFromStream(CInputStream& stream, CAudioVizData** holder)
{
    std::int32_t type = 0, size = 0;
    if (CErrorChain* error = stream.read32(type))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.read32(size))
        return QLX_PASS(error);
    // The unique_ptr owns the half-read record, so an early return on error frees it and leaves
    // the holder untouched.
    std::unique_ptr<CAudioVizData> record(makeRecord(type));
    if (!record) {
        // The size comes from the stream too, so it is checked as a count of one-byte items before
        // the skip.
        if (CErrorChain* error = checkStreamCount(stream, size, 1))
            return QLX_PASS(error);
        if (CErrorChain* error = stream.skip(size))
            return QLX_PASS(error);
        delete *holder;
        *holder = nullptr;
        return nullptr;
    }
    if (CErrorChain* error = record->read(stream))
        return QLX_PASS(error);
    // The old record is deleted here, so the holder must contain null or a heap record that it
    // owns.
    delete *holder;
    *holder = record.release();
    return nullptr;
}

// The header takes 4 + 4 + 4 + 8 + 4 = 24 bytes and opens the body of the derived records.
CErrorChain* CAudioVizData::write(COutputStream& stream) const
{
    CErrorChain* error = writeInt(stream, index);
    if (!error)
        error = writeInt(stream, channel);
    if (!error)
        error = writeInt(stream, extra);
    if (!error)
        error = writeDouble(stream, time);
    if (!error)
        error = writeInt(stream, kind);
    return error ? QLX_PASS(error) : nullptr;
}

// Fills the members directly, so a failure midway leaves the earlier ones changed.
// createFromStream hides this by discarding the record.
CErrorChain* CAudioVizData::read(CInputStream& stream)
{
    CErrorChain* error = stream.read32(index);
    if (!error)
        error = stream.read32(channel);
    if (!error)
        error = stream.read32(extra);
    if (!error)
        error = stream.read64(time);
    if (!error)
        error = stream.read32(kind);
    return error ? QLX_PASS(error) : nullptr;
}

// With the 24-byte header and two doubles, a meter body is 40 bytes long.
CErrorChain* CAudioVizDataMeter::write(COutputStream& stream) const
{
    CErrorChain* error = CAudioVizData::write(stream);
    if (!error)
        error = writeDouble(stream, valueA);
    if (!error)
        error = writeDouble(stream, valueB);
    return error ? QLX_PASS(error) : nullptr;
}

CErrorChain* CAudioVizDataMeter::read(CInputStream& stream)
{
    CErrorChain* error = CAudioVizData::read(stream);
    if (!error)
        error = stream.read64(valueA);
    if (!error)
        error = stream.read64(valueB);
    return error ? QLX_PASS(error) : nullptr;
}

CErrorChain* CAudioVizDataInfo::write(COutputStream& stream) const
{
    CErrorChain* error = CAudioVizData::write(stream);
    if (!error)
        error = stream.writeString(text);
    if (!error)
        error = writeInt(stream, number);
    return error ? QLX_PASS(error) : nullptr;
}

CErrorChain* CAudioVizDataInfo::read(CInputStream& stream)
{
    CErrorChain* error = CAudioVizData::read(stream);
    if (!error)
        error = stream.readString(text);
    if (!error)
        error = stream.read32(number);
    return error ? QLX_PASS(error) : nullptr;
}

// The bins carry their own count, so the body length varies: with 3 bins it is 24 for the header,
// 28 for the bins and 28 for the parameters, 80 bytes in total.
CErrorChain* CAudioVizDataSpectrum::write(COutputStream& stream) const
{
    CErrorChain* error = CAudioVizData::write(stream);
    if (!error)
        error = writeCountedItems(stream, bins.data(), bins.size());
    if (!error)
        error = writeDouble(stream, param1);
    if (!error)
        error = writeInt(stream, param2);
    if (!error)
        error = writeInt(stream, param3);
    if (!error)
        error = writeDouble(stream, param4);
    if (!error)
        error = writeInt(stream, param5);
    return error ? QLX_PASS(error) : nullptr;
}

CErrorChain* CAudioVizDataSpectrum::read(CInputStream& stream)
{
    CErrorChain* error = CAudioVizData::read(stream);
    if (!error)
        error = readCountedItems(stream, bins);
    if (!error)
        error = stream.read64(param1);
    if (!error)
        error = stream.read32(param2);
    if (!error)
        error = stream.read32(param3);
    if (!error)
        error = stream.read64(param4);
    if (!error)
        error = stream.read32(param5);
    return error ? QLX_PASS(error) : nullptr;
}

// Only cells and sides are written. The grids follow from them, and read lays them out again.
CErrorChain* CAudioVizDataVScope::write(COutputStream& stream) const
{
    CErrorChain* error = CAudioVizData::write(stream);
    if (!error)
        error = writeCountedItems(stream, mCells.data(), mCells.size());
    if (!error)
        error = writeCountedItems(stream, mSides.data(), mSides.count());
    return error ? QLX_PASS(error) : nullptr;
}

CErrorChain* CAudioVizDataVScope::read(CInputStream& stream)
{
    CErrorChain* error = CAudioVizData::read(stream);
    if (!error)
        error = readCountedItems(stream, mCells);
    std::uint32_t gridCount = 0;
    if (!error)
        error = stream.read32(gridCount);
    // Each side takes 4 bytes; the check comes before the array is sized from the count.
    if (!error)
        error = checkStreamCount(stream, gridCount, 4);
    if (error) {
        // The cells may already be the new ones here, while the grids still describe the old ones,
        // so the grids must go.
        mGrids.clear();
        return QLX_PASS(error);
    }
    mSides.ensureCapacity(int(gridCount));
    mSides.setCount(int(gridCount));
    if (gridCount > 0)
        error = stream.read(mSides.data(), std::int32_t(gridCount * 4));
    if (!error)
        error = layOutGrids();
    return error ? QLX_PASS(error) : nullptr;
}

// When the layout fails, the new cells and sides stay in place but getGrids returns an empty list.
CErrorChain* CAudioVizDataVScope::setGrids(const CInlineBuf<std::uint32_t>& cellValues,
                                           const CInlineArray<std::int32_t>& sides)
{
    mCells = cellValues;
    mSides = sides;
    if (CErrorChain* error = layOutGrids())
        return QLX_PASS(error);
    return nullptr;
}

// Walks the sides and gives each grid the first cell after the previous grid. With 10 cells, sides
// 3 and 1 start at cells 0 and 9; a further side of 1 fails because no cell is left. A side of 0
// is accepted and takes no cells.
CErrorChain* CAudioVizDataVScope::layOutGrids()
{
    mGrids.clear();
    std::int64_t used = 0;
    for (std::int32_t side : mSides) {
        // The product is formed in 64 bits because a side of 65536 already squares to more than 32
        // bits hold. Negative sides need their own test, since -2 squares to a harmless-looking 4.
        if (side < 0 || std::int64_t(side) * side > std::int64_t(mCells.size()) - used) {
            mGrids.clear();
            return QLX_ERROR("@qlxstr_CAudioVizDataVScope_read_BadGrid Grid of side %1 does not fit the %2 cells left.",
                             side, static_cast<long long>(std::int64_t(mCells.size()) - used));
        }
        mGrids.append({side, std::int32_t(used)});
        used += std::int64_t(side) * side;
    }
    return nullptr;
}

} // namespace qlx
