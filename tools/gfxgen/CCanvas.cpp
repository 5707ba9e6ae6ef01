/*
 * Rasterises shapes given as signed distance functions, negative inside and positive outside,
 * measured in pixels. fill and shadow sample a shape at pixel centres and turn the distance into
 * coverage, which blend composites over what is there, so the order of calls is the stacking
 * order. Pixels hold colour from 0 to 255 and straight alpha from 0 to 1, as doubles, until
 * exportRect rounds them to bytes. bleed belongs after the drawing, since it spreads the colours
 * present when it runs.
 */
#include "CCanvas.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace gfxgen {

Distance roundedRect(double left, double top, double right, double bottom, double radius)
{
    const double centreX = (left + right) / 2, centreY = (top + bottom) / 2;
    // The box is shrunk by the radius and the distance to it reduced by the radius again, which
    // rounds the corners. For a 10 by 10 square with radius 2, the middle of a side gives 0, the
    // centre -5 and the sharp corner about 0.83, so outside.
    const double halfWidth = (right - left) / 2 - radius, halfHeight = (bottom - top) / 2 - radius;
    return [=](double x, double y) {
        const double dx = std::fabs(x - centreX) - halfWidth, dy = std::fabs(y - centreY) - halfHeight;
        const double outside = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
        return outside + std::min(std::max(dx, dy), 0.0) - radius;
    };
}

Distance circle(double centreX, double centreY, double radius)
{
    return [=](double x, double y) { return std::hypot(x - centreX, y - centreY) - radius; };
}

Distance segment(double x0, double y0, double x1, double y1, double halfWidth)
{
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        // Clamping the projection to the segment gives it round ends. With ends (0, 0) and (10, 0)
        // and half width 1, the point (12, 0) has t = 1 and distance 1. The ends must differ, or
        // the divisor is zero.
        const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - x0 - t * dx, y - y0 - t * dy) - halfWidth;
    };
}

Distance convexPolygon(std::vector<double> points)
{
    // Orient counter-clockwise in y-down coordinates so that every edge's inside is to one side.
    double area = 0;
    // Points are stored as x, y pairs. The sum is twice the signed area: (0,0), (10,0), (10,10),
    // (0,10) gives 200 and keeps its order; listed backwards it gives -200 and is reversed below.
    const std::size_t count = points.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i + 1) % count;
        area += points[2 * i] * points[2 * j + 1] - points[2 * j] * points[2 * i + 1];
    }
    if (area < 0)
        for (std::size_t i = 0; i < count / 2; ++i) {
            // x and y are swapped together so that pairs stay whole.
            std::swap(points[2 * i], points[2 * (count - 1 - i)]);
            std::swap(points[2 * i + 1], points[2 * (count - 1 - i) + 1]);
        }
    // Distances are to the edges' endless lines, so corners stay sharp. In the 10 by 10 square
    // above, (5, 2) gives -2, from the top edge.
    return [points, count](double x, double y) {
        double distance = -1e300;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t j = (i + 1) % count;
            const double ex = points[2 * j] - points[2 * i], ey = points[2 * j + 1] - points[2 * i + 1];
            const double length = std::hypot(ex, ey);
            // Outward normal of a counter-clockwise edge (y down): (ey, -ex).
            distance = std::max(distance, ((x - points[2 * i]) * ey - (y - points[2 * i + 1]) * ex) / length);
        }
        // The farthest edge's distance: negative inside, as every shape here.
        return distance;
    };
}

// Keeps the part of the shape between two depths. With insets 1 and 3, a depth of 2 gives -1,
// inside; the shape's edge gives 1 and a depth of 5 gives 2, both outside. innerInset must be the
// larger.
Distance band(Distance shape, double outerInset, double innerInset)
{
    return [=](double x, double y) {
        const double d = shape(x, y);
        return std::max(d + outerInset, -(d + innerInset));
    };
}

CCanvas::CCanvas(int width, int height) : mWidth(width), mHeight(height), mPixels(std::size_t(width) * height, SPaint{0, 0, 0, 0}) {}

void CCanvas::blend(int x, int y, const SPaint& paint, double coverage)
{
    const double alpha = paint.alpha * coverage;
    // Also keeps outAlpha above zero for the divisions below.
    if (alpha <= 0)
        return;
    SPaint& pixel = at(x, y);
    const double outAlpha = alpha + pixel.alpha * (1 - alpha);
    // The old pixel counts only as far as the paint lets it through. Half-covering opaque red 100
    // with opaque red 200 gives 150; on an empty pixel keep is 0 and the paint's colour stays
    // undimmed.
    const double keep = pixel.alpha * (1 - alpha);
    pixel.blue = (paint.blue * alpha + pixel.blue * keep) / outAlpha;
    pixel.green = (paint.green * alpha + pixel.green * keep) / outAlpha;
    pixel.red = (paint.red * alpha + pixel.red * keep) / outAlpha;
    pixel.alpha = outAlpha;
}

void CCanvas::fill(const Distance& shape, const SPaint& paint)
{
    fill(shape, [&](double, double) { return paint; });
}

void CCanvas::fill(const Distance& shape, const std::function<SPaint(double, double)>& paint)
{
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            // The edge is softened over one pixel: a distance of -0.5 or less covers fully, 0
            // half, 0.5 or more not at all.
            const double coverage = std::clamp(0.5 - shape(x + 0.5, y + 0.5), 0.0, 1.0);
            if (coverage > 0)
                blend(x, y, paint(x + 0.5, y + 0.5), coverage);
        }
}

void CCanvas::shadow(const Distance& shape, double spread, double peakAlpha, double tone)
{
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            // Full strength inside the shape, fading to nothing at spread outside it; halfway, t =
            // 0.5 gives half of peakAlpha. As the shadow also lies under the shape, it goes before
            // the shape's own fill. spread must be above zero.
            const double t = std::clamp(1.0 - shape(x + 0.5, y + 0.5) / spread, 0.0, 1.0);
            // Smooth falloff: 3t^2 - 2t^3.
            blend(x, y, SPaint::tone(tone, peakAlpha), t * t * (3 - 2 * t));
        }
}

// Replaces pixels outright, alpha included, so anything drawn earlier is lost.
void CCanvas::paint(const std::function<SPaint(int, int)>& pixel)
{
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            at(x, y) = pixel(x, y);
}

// Gives transparent pixels a nearby colour, so that interpolating the straight-alpha image doesn't
// mix in black at the edges. A canvas with no visible pixel stays as it is.
void CCanvas::bleed()
{
    // Breadth first from every visible pixel, in scan order: each transparent pixel takes the
    // colour of the first visible pixel to reach it.
    std::deque<std::pair<int, int>> queue;
    std::vector<bool> done(mPixels.size(), false);
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            if (at(x, y).alpha * 255 >= 0.5) {
                done[std::size_t(y) * mWidth + x] = true;
                queue.emplace_back(x, y);
            }
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        const int neighbours[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& next : neighbours) {
            // Must precede the index: x = -1 would otherwise name the last pixel of the row above.
            if (next[0] < 0 || next[1] < 0 || next[0] >= mWidth || next[1] >= mHeight)
                continue;
            const std::size_t index = std::size_t(next[1]) * mWidth + next[0];
            if (done[index])
                continue;
            // Marked when queued, not when taken out, so each pixel enters once and the first
            // colour to arrive stays.
            done[index] = true;
            const SPaint& from = at(x, y);
            mPixels[index] = {from.blue, from.green, from.red, 0};
            queue.emplace_back(next[0], next[1]);
        }
    }
}

// The rectangle must lie within the canvas; it isn't clipped. The bytes go out row by row as B, G,
// R, A without padding.
std::vector<std::uint8_t> CCanvas::exportRect(int left, int top, int width, int height) const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(width) * height * 4);
    // Rounds to nearest: 124.6 becomes 125. bleed's visibility test matches this: alpha 0.001
    // scales to 0.255 and exports as 0, so it counts as transparent there.
    auto toByte = [](double value) { return std::uint8_t(std::clamp(std::floor(value + 0.5), 0.0, 255.0)); };
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const SPaint& pixel = mPixels[std::size_t(y) * mWidth + x];
            bytes.push_back(toByte(pixel.blue));
            bytes.push_back(toByte(pixel.green));
            bytes.push_back(toByte(pixel.red));
            bytes.push_back(toByte(pixel.alpha * 255));
        }
    return bytes;
}

} // namespace gfxgen
