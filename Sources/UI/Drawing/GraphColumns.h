// The columns of a graph: one sample per pixel column, each sample's row joined to its
// neighbours' by half-steps. Shared by the graph line and both forms of the filled graph. Internal
// to the rasteriser.
#pragma once

#include "UI/Drawing/CVectorShape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qlx::pixels::graph {

// Coordinates are bounded before they become integers; no bitmap comes near.
constexpr double kCoordinateLimit = 1e9;

// The samples drawn: first .. end - 1.
struct SGraphSamples {
    std::int32_t first = 0;
    std::int32_t end = 0;
};

// Walks a graph's columns: each sample's row joined to its neighbours by half-steps, giving per
// column the rows [top, end) to draw.
class CGraphColumns {
public:
    CGraphColumns(const SVectorPoint* points, SGraphSamples samples, std::int32_t offsetY)
        : mPoints(points),
          mEnd(samples.end),
          mNext(samples.first),
          mOffsetY(offsetY)
    {
        mRow = sampleRow(mNext);
        mBackTop = mBackLast = mRow;
    }

    bool atEnd() const { return mNext >= mEnd; }
    std::int32_t row() const { return mRow; }
    std::int32_t top() const { return mTop; }
    std::int32_t end() const { return mLast + 1; }

    // Takes the next sample's column; its rows are then top() .. end() - 1.
    void advance()
    {
        const std::int32_t current = sampleRow(mNext);
        const std::int32_t next = mNext + 1 < mEnd ? sampleRow(mNext + 1) : current;
        std::int32_t forwardTop = current, forwardLast = current;
        std::int32_t nextBackTop = current, nextBackLast = current;
        if (next > current) {
            const std::int32_t g = (next - current + 1) >> 1;
            forwardLast = current + g - 1;
            nextBackTop = current + g;
            nextBackLast = next;
        } else if (next < current) {
            const std::int32_t g = (current - next + 1) >> 1;
            forwardTop = current - g + 1;
            nextBackTop = next;
            nextBackLast = current - g;
        }
        mRow = current;
        mTop = std::min(mBackTop, forwardTop);
        mLast = std::max(mBackLast, forwardLast);
        mBackTop = nextBackTop;
        mBackLast = nextBackLast;
        ++mNext;
    }

private:
    std::int32_t sampleRow(std::int32_t k) const
    {
        return std::int32_t(std::trunc(std::clamp(mPoints[k].y + 0.5, -kCoordinateLimit, kCoordinateLimit))) + mOffsetY;
    }

    const SVectorPoint* mPoints;
    std::int32_t mEnd;
    std::int32_t mNext;
    std::int32_t mOffsetY;
    std::int32_t mRow = 0;
    std::int32_t mTop = 0;
    std::int32_t mLast = 0;
    std::int32_t mBackTop = 0;
    std::int32_t mBackLast = 0;
};

} // namespace qlx::pixels::graph
