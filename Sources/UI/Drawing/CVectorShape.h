// CVectorShape: what the vector primitives of CLinearBitmap draw: a polyline, or a graph with one
// sample per pixel column, with its colour, opacity, brush and the vertical ramp of a filled graph.
// The caller owns the points, the colour and the brush.
#pragma once

#include <cstdint>

namespace qlx {

class CColor;
struct CStrokeBrush;

struct SVectorPoint {
    double x;
    double y;
};

struct CVectorShape {
    const SVectorPoint* mPoints = nullptr; // the polyline's points or the graph's samples
    const SVectorPoint* mSecondPoints = nullptr; // the second graph of a fill between two graphs
    std::int32_t mCount = 0; // points; both graphs have this many samples
    const CColor* mColor = nullptr; // must be set
    double mOpacity = 1.0; // 0..1
    double mAreaHeight = 0.0; // height of the graph area in pixels (fill ramp)
    double mAreaTop = 0.0; // its top relative to the offset y
    double mRampEdgeValue = 1.0; // ramp value at the area's top and bottom
    double mRampPeakValue = 1.0; // ramp value at the peak row
    double mPeakPosition = 0.0; // peak row inside the area, 0 (top) to 1 (bottom)
    bool mIsOpacityRamp = false; // the ramp scales opacity (set) or colour (clear)
    const CStrokeBrush* mBrush = nullptr; // the stroked primitives' brush
    std::int32_t mColorIndex = 0; // entry of the colour's table; white outside 0..255
    bool mIsSoftLine = false; // the filled graph also draws its edge, fading
    bool mIsBetweenGraphs = false; // the colour-ramp fill runs from one graph to the other
};

} // namespace qlx
