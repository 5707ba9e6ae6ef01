// CCanvas: the drawing surface of the resource generator: straight-alpha pixels in doubles, shapes
// given by signed distance functions and covered with one pixel of anti-aliasing, so that every
// image set is drawn by code, flat and clean. Exported as 32-bit B, G, R, A, the form the layer
// encoder takes: for tone images B = G = R = the tone. Deterministic: the same calls give the same
// bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace gfxgen {

// A colour in straight alpha: blue, green, red 0..255, alpha 0..1. A tone t is {t, t, t}.
struct SPaint {
    double blue, green, red, alpha;
    static SPaint tone(double value, double alpha = 1.0) { return {value, value, value, alpha}; }
    static SPaint rgb(double red, double green, double blue, double alpha = 1.0) { return {blue, green, red, alpha}; }
};

// Signed distance in pixels from a point (pixel centres at i + 0.5) to a shape: negative inside.
using Distance = std::function<double(double x, double y)>;

Distance roundedRect(double left, double top, double right, double bottom, double radius);
Distance circle(double centreX, double centreY, double radius);
Distance segment(double x0, double y0, double x1, double y1, double halfWidth);
// A convex polygon, its points in either order.
Distance convexPolygon(std::vector<double> points);
// The band between distance -outerInset and -innerInset inside a shape: an outline.
Distance band(Distance shape, double outerInset, double innerInset);

class CCanvas {
public:
    CCanvas(int width, int height);

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // Covers the shape with the paint (one pixel of anti-aliasing at its edge), over what is there.
    void fill(const Distance& shape, const SPaint& paint);
    // Covers the shape with a paint that varies per pixel.
    void fill(const Distance& shape, const std::function<SPaint(double x, double y)>& paint);
    // A soft shadow: alpha falls from peakAlpha inside the shape to 0 at spread pixels outside it.
    void shadow(const Distance& shape, double spread, double peakAlpha, double tone);
    // Sets every pixel from a function (no compositing).
    void paint(const std::function<SPaint(int x, int y)>& pixel);

    // Transparent pixels take the colour of the nearest visible pixel (the rescaler filters alpha
    // and colour apart, so an edge must not pull in black).
    void bleed();
    // The rectangle as 32-bit B, G, R, A rows without gaps.
    std::vector<std::uint8_t> exportRect(int left, int top, int width, int height) const;

private:
    SPaint& at(int x, int y) { return mPixels[std::size_t(y) * mWidth + x]; }
    void blend(int x, int y, const SPaint& paint, double coverage);

    int mWidth, mHeight;
    std::vector<SPaint> mPixels;
};

} // namespace gfxgen
