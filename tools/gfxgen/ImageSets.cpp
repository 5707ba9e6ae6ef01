#include "ImageSets.h"

#include "CCanvas.h"
#include "Output.h"

#include "Other/Colour/CColor.h"
#include "Other/Image/CImageSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace gfxgen {

namespace {

using qlx::CImageLayerData;
using qlx::CImageSet;

constexpr std::uint32_t kAlignRight = CImageLayerData::kAlignFar;
constexpr std::uint32_t kAlignBottom = CImageLayerData::kAlignFar << CImageLayerData::kVerticalAlignShift;

// Adds one layer cut from a canvas to an image; the canvas must be bled already.
// originX, originY: where the pixels lie relative to the point the image is drawn at; negative
// halves centre the image on that point.
void addLayer(qlx::CImage& image, int bytesPerPixel, const CCanvas& canvas, int left, int top, int width, int height,
              std::uint32_t colorSlot = 0, std::uint32_t alignment = 0, int originX = 0, int originY = 0)
{
    const std::vector<std::uint8_t> pixels = canvas.exportRect(left, top, width, height);
    image.addLayer()->encode(colorSlot, pixels.data(), width, height, 32, originX, originY, 0, 0, alignment, 0.0,
                             bytesPerPixel, kDesignScale, true, 0, -1);
}

// One image from a whole canvas.
void addPicture(CImageSet& set, int slot, int bytesPerPixel, CCanvas& canvas)
{
    canvas.bleed();
    addLayer(*set.addImage(slot), bytesPerPixel, canvas, 0, 0, canvas.width(), canvas.height());
}

// How a frame range looks: a rounded panel (or a soft shadow) with a border, cut into nine pieces.
struct SFrameStyle {
    int corner;          // side of the corner pieces, pixels at the design scale
    double radius;       // of the panel's corners
    double inset;        // from the canvas edge to the panel
    double border;       // width of the outline
    double borderTone;
    double fillTone;
    double highlightTone; // a line inside the top border; negative: none
    double shadowSpread;  // above 0: a shadow of this spread in place of the panel
    double shadowAlpha;
    bool hasSecondLayer;  // an inner accent line drawn in colour slot 1
    int pieceCount;       // 9, or 8 without the centre texture
};

// The interface scales a user meets, in percent: those of the Interface window's list and the
// stored ones between them.
constexpr int kInterfaceScalePercents[] = {80, 85, 90, 100, 110, 125, 135, 150, 175};

// Whether a piece of this length (pixels at the design scale) is a whole number of pixels at every
// interface scale. A tiled piece is repeated at whole pixels: one of a fractional length would be
// drawn a fraction too long or short each time, and the tiles would overlap or leave a gap.
constexpr bool isWholeAtEveryScale(int designPixels)
{
    for (const int percent : kInterfaceScalePercents)
        if (designPixels * percent % int(kDesignScale * 100) != 0)
            return false;
    return true;
}

// The length of the tiled pieces (the edges, the middles of scroll-bar thumbs and slider tracks,
// the gradients and textures): 20 layout units.
constexpr int kTiledLength = 40;
static_assert(isWholeAtEveryScale(kTiledLength), "a tiled piece must be whole pixels at every interface scale");

// The panel (or shadow) of a frame style over a side x side canvas; its highlight fades out
// within the top corners, so that the edges tiled below them stay alike along their length.
void drawPanel(CCanvas& canvas, const SFrameStyle& style)
{
    const int side = canvas.width();
    const double edge = style.inset;
    const Distance body = roundedRect(edge, edge, side - edge, side - edge, style.radius);
    if (style.shadowSpread > 0) {
        canvas.shadow(roundedRect(edge + style.shadowSpread, edge + style.shadowSpread, side - edge - style.shadowSpread,
                                  side - edge - style.shadowSpread, style.radius),
                      style.shadowSpread, style.shadowAlpha, 0);
        return;
    }
    canvas.fill(body, SPaint::tone(style.fillTone));
    canvas.fill(band(body, 0, style.border), SPaint::tone(style.borderTone));
    if (style.highlightTone >= 0)
        canvas.fill(band(body, style.border, style.border + 1.5), [&](double, double y) {
            return SPaint::tone(style.highlightTone, 0.8 * std::max(0.0, 1.0 - y / style.corner));
        });
}

void addFrameRange(CImageSet& set, int first, const SFrameStyle& style)
{
    const int c = style.corner, m = kTiledLength, side = 2 * c + m;
    CCanvas base(side, side), accent(side, side);
    const double edge = style.inset;
    const Distance body = roundedRect(edge, edge, side - edge, side - edge, style.radius);
    drawPanel(base, style);
    base.bleed();
    if (style.hasSecondLayer) {
        accent.fill(band(body, style.border + 2, style.border + 3.5), SPaint::tone(255));
        accent.bleed();
    }
    // Piece k: its column and row of the 3 x 3 grid.
    const int columns[] = {1, 0, 2, 1, 0, 2, 0, 2, 1};
    const int rows[] = {2, 1, 1, 0, 2, 2, 0, 0, 1};
    const int starts[] = {0, c, c + m};
    const int sizes[] = {c, m, c};
    for (int piece = 0; piece < style.pieceCount; ++piece) {
        const int column = columns[piece], row = rows[piece];
        const std::uint32_t alignment = (column == 2 ? kAlignRight : 0) | (row == 2 ? kAlignBottom : 0);
        qlx::CImage& image = *set.addImage(first + piece);
        addLayer(image, 2, base, starts[column], starts[row], sizes[column], sizes[row], 0, alignment);
        if (style.hasSecondLayer)
            addLayer(image, 2, accent, starts[column], starts[row], sizes[column], sizes[row], 1, alignment);
    }
}

constexpr SFrameStyle kPanel = {16, 8, 1, 2, 150, 235, 255, 0, 0, false, 9};

SFrameStyle panel(int corner, double radius, double border, double borderTone, double fillTone, bool hasSecondLayer = false)
{
    SFrameStyle style = kPanel;
    style.corner = corner;
    style.radius = radius;
    style.border = border;
    style.borderTone = borderTone;
    style.fillTone = fillTone;
    style.hasSecondLayer = hasSecondLayer;
    return style;
}

SFrameStyle shadowStyle(int corner, double spread, double alpha)
{
    SFrameStyle style = kPanel;
    style.corner = corner;
    style.inset = 0;
    style.shadowSpread = spread;
    style.shadowAlpha = alpha;
    return style;
}

// A check box is one picture of its whole box, 18 layout units square, drawn centred on the
// button: image 0 the empty box, image 1 the ticked one. The tick is one stroke in two segments,
// its bounds centred in the box.
void drawCheckbox(CImageSet& set)
{
    constexpr int kSide = 36;
    CCanvas empty(kSide, kSide);
    drawPanel(empty, panel(12, 4, 1.5, 120, 250));
    addPicture(set, 0, 2, empty);
    CCanvas ticked(kSide, kSide);
    drawPanel(ticked, panel(12, 4, 1.5, 100, 205));
    constexpr double kHalfWidth = 2.2;
    ticked.fill(segment(10, 18.5, 15.5, 24, kHalfWidth), SPaint::tone(60));
    ticked.fill(segment(15.5, 24, 26, 12, kHalfWidth), SPaint::tone(60));
    addPicture(set, 1, 2, ticked);
}

void drawButton(CImageSet& set)
{
    SFrameStyle normal = panel(16, 8, 2, 140, 225);
    normal.pieceCount = 8;
    SFrameStyle pushed = panel(16, 8, 2, 120, 190);
    pushed.pieceCount = 8;
    pushed.highlightTone = -1;
    addFrameRange(set, 1, normal);
    addFrameRange(set, 11, pushed);

    CCanvas arrow(16, 12);
    arrow.fill(convexPolygon({2, 2, 14, 2, 8, 10}), SPaint::tone(255));
    addPicture(set, 20, 2, arrow);
    CCanvas dot(14, 14);
    dot.fill(circle(7, 7, 5), SPaint::tone(255));
    addPicture(set, 21, 2, dot);
    CCanvas rule(200, 2);
    rule.fill(roundedRect(0, 0, 200, 2, 0), SPaint::tone(255));
    addPicture(set, 22, 2, rule);
    CCanvas swatch(28, 20);
    const Distance swatchShape = roundedRect(1, 1, 27, 19, 4);
    swatch.fill(swatchShape, SPaint::tone(255));
    swatch.fill(band(swatchShape, 0, 1.5), SPaint::tone(170));
    addPicture(set, 23, 2, swatch);
    CCanvas command(24, 24);
    command.fill(band(circle(12, 12, 9), 0, 3), SPaint::tone(255));
    command.fill(circle(12, 12, 2.5), SPaint::tone(255));
    addPicture(set, 24, 2, command);
}

// A scroller thumb along x: start cap, middle, end cap, and two grip handles; each image has a body
// layer and an edge layer in colour slot 1. Vertical bars are the same images turned.
void drawScrollerRange(CImageSet& set, int first, bool isVertical)
{
    constexpr int kThickness = 28, kCap = 14, kMiddle = kTiledLength, kHandle = 10;
    auto orient = [&](int length) { return isVertical ? CCanvas(kThickness, length) : CCanvas(length, kThickness); };
    auto shape = [&](double x0, double x1, double radius) {
        return isVertical ? roundedRect(2, x0, kThickness - 2, x1, radius) : roundedRect(x0, 2, x1, kThickness - 2, radius);
    };
    const int length = 2 * kCap + kMiddle;
    CCanvas body = orient(length), edge = orient(length);
    const Distance thumb = shape(1, length - 1, 11);
    body.fill(thumb, SPaint::tone(255));
    edge.fill(band(thumb, 0, 2), SPaint::tone(255));
    body.bleed();
    edge.bleed();
    // Images 0, 1, 2: middle, end cap, start cap.
    const int starts[] = {kCap, kCap + kMiddle, 0};
    const int sizes[] = {kMiddle, kCap, kCap};
    for (int piece = 0; piece < 3; ++piece) {
        qlx::CImage& image = *set.addImage(first + piece);
        for (int layer = 0; layer < 2; ++layer) {
            const CCanvas& canvas = layer ? edge : body;
            if (isVertical)
                addLayer(image, 2, canvas, 0, starts[piece], kThickness, sizes[piece], layer);
            else
                addLayer(image, 2, canvas, starts[piece], 0, sizes[piece], kThickness, layer);
        }
    }
    // Images 3, 4: end and start resize handles, a pill with grip lines.
    for (int piece = 3; piece < 5; ++piece) {
        CCanvas grip = orient(kHandle), gripEdge = orient(kHandle);
        const Distance pill = shape(1, kHandle - 1, 4);
        grip.fill(pill, SPaint::tone(230));
        for (double line : {10.0, 14.0, 18.0})
            grip.fill(isVertical ? segment(line, 3, line, kHandle - 3, 0.7) : segment(3, line, kHandle - 3, line, 0.7),
                      SPaint::tone(120));
        gripEdge.fill(band(pill, 0, 1.5), SPaint::tone(255));
        grip.bleed();
        gripEdge.bleed();
        qlx::CImage& image = *set.addImage(first + piece);
        addLayer(image, 2, grip, 0, 0, grip.width(), grip.height(), 0);
        addLayer(image, 2, gripEdge, 0, 0, grip.width(), grip.height(), 1);
    }
}

// The arrows of a scroll bar's buttons at its ends, drawn centred in them: up, down, left, right.
void drawScrollerArrows(CImageSet& set, int first)
{
    constexpr double kSide = 32, kMiddle = kSide / 2, kHalfBase = 10, kHalfHeight = 6;
    // The triangle along y (up or down), its coordinates swapped for the ones along x.
    const struct {
        bool isAcross;
        bool isForward;
    } kArrows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (int arrow = 0; arrow < 4; ++arrow) {
        const double tip = kArrows[arrow].isForward ? kMiddle + kHalfHeight : kMiddle - kHalfHeight;
        const double base = kArrows[arrow].isForward ? kMiddle - kHalfHeight : kMiddle + kHalfHeight;
        std::vector<double> points = {kMiddle - kHalfBase, base, kMiddle + kHalfBase, base, kMiddle, tip};
        if (kArrows[arrow].isAcross)
            for (size_t point = 0; point < points.size(); point += 2)
                std::swap(points[point], points[point + 1]);
        CCanvas canvas{int(kSide), int(kSide)};
        canvas.fill(convexPolygon(points), SPaint::tone(255));
        addPicture(set, first + arrow, 2, canvas);
    }
}

// The slider draws each image at a reference point: the thumb and its shadow at the thumb's
// centre, the caps at the centres of their spans and the middle, tiled along the track, from the
// track's leading edge; so the thumb and caps are centred on their points, the middle across only.
void drawSlider(CImageSet& set)
{
    const auto addCentred = [&](int slot, CCanvas& canvas) {
        canvas.bleed();
        addLayer(*set.addImage(slot), 2, canvas, 0, 0, canvas.width(), canvas.height(), 0, 0, -canvas.width() / 2,
                 -canvas.height() / 2);
    };
    for (int piece = 0; piece < 2; ++piece) {
        CCanvas thumb(24, 24);
        thumb.fill(circle(12, 12, 10), SPaint::tone(piece ? 200 : 255));
        thumb.fill(band(circle(12, 12, 10), 0, 1.5), SPaint::tone(150));
        addCentred(piece, thumb);
    }
    constexpr int kCap = 8, kMiddle = kTiledLength, kHeight = 12, kLength = 2 * kCap + kMiddle;
    CCanvas track(kLength, kHeight);
    const Distance pit = roundedRect(1, 2, kLength - 1, 10, 4);
    track.fill(pit, SPaint::tone(255));
    track.fill(band(pit, 0, 1), SPaint::tone(180));
    track.bleed();
    // Start cap, middle, end cap.
    addLayer(*set.addImage(2), 2, track, 0, 0, kCap, kHeight, 0, 0, -kCap / 2, -kHeight / 2);
    addLayer(*set.addImage(3), 2, track, kCap, 0, kMiddle, kHeight, 0, 0, 0, -kHeight / 2);
    addLayer(*set.addImage(4), 2, track, kCap + kMiddle, 0, kCap, kHeight, 0, kAlignRight, -kCap / 2, -kHeight / 2);
    CCanvas shadow(32, 32);
    shadow.shadow(circle(16, 16, 8), 6, 0.5, 0);
    addCentred(5, shadow);
}

void drawColorPicker(CImageSet& set)
{
    // The two gradients are tiled across the square.
    CCanvas white(512, kTiledLength);
    white.paint([](int x, int) { return SPaint::tone(255, 1.0 - x / 511.0); });
    addPicture(set, 0, 4, white);
    CCanvas black(kTiledLength, 512);
    black.paint([](int, int y) { return SPaint::tone(0, y / 511.0); });
    addPicture(set, 1, 4, black);
    // The square's selector is placed 15 layout units above and left of the picked point: a picture
    // 30 units square with the ring at its centre.
    CCanvas selector(60, 60);
    selector.fill(band(circle(30, 30, 10), 0, 3.5), SPaint::tone(0, 0.8));
    selector.fill(band(circle(30, 30, 10), 1, 2.5), SPaint::tone(255));
    addPicture(set, 2, 4, selector);
    // Hue 1 at the top down to hue 0 at the bottom: red, magenta, blue, cyan, green, yellow, red.
    CCanvas spectrum(64, 512);
    spectrum.paint([](int, int y) {
        double rgb[3];
        qlx::hueToRGB(1.0 - y / 511.0, rgb);
        return SPaint::rgb(255 * rgb[0], 255 * rgb[1], 255 * rgb[2]);
    });
    addPicture(set, 3, 4, spectrum);
    // The hue marker at the middle of a strip twice the spectrum's height, so that it can be moved
    // over the whole spectrum by its offset.
    CCanvas marker(64, 1024);
    for (double side : {0.0, 64.0}) {
        const double tip = side ? 54 : 10;
        marker.fill(convexPolygon({side, 502, tip, 512, side, 522}), SPaint::tone(255));
        marker.fill(band(convexPolygon({side, 502, tip, 512, side, 522}), 0, 1.2), SPaint::tone(0));
    }
    marker.fill(segment(10, 512, 54, 512, 0.6), SPaint::tone(255, 0.7));
    addPicture(set, 4, 4, marker);
}

// A small fixed pseudo-random sequence for textures (the same on every build).
struct SNoise {
    std::uint32_t state = 12345;
    double next()
    {
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xFFFF) / 65535.0;
    }
};

void drawTextures(CImageSet& set)
{
    constexpr int kTile = 2 * kTiledLength;
    static_assert(isWholeAtEveryScale(kTile), "a texture must be whole pixels at every interface scale");
    CCanvas lines(kTile, kTile);
    lines.paint([](int x, int y) { return SPaint::tone(255, ((x + y) % 8) < 2 ? 0.35 : 0.1); });
    addPicture(set, 0, 2, lines);
    CCanvas dots(kTile, kTile);
    for (int y = 4; y < kTile; y += 8)
        for (int x = 4; x < kTile; x += 8)
            dots.fill(circle(x, y, 1.5), SPaint::tone(255, 0.4));
    addPicture(set, 1, 2, dots);
    CCanvas checker(kTile, kTile);
    checker.paint([](int x, int y) { return SPaint::tone(((x / 16 + y / 16) % 2) ? 255 : 200, 0.25); });
    addPicture(set, 2, 2, checker);
    CCanvas brushed(kTile, kTile);
    SNoise noise;
    std::vector<double> rowAlpha(kTile);
    for (double& alpha : rowAlpha)
        alpha = 0.1 + 0.25 * noise.next();
    brushed.paint([&](int, int y) { return SPaint::tone(255, rowAlpha[y]); });
    addPicture(set, 3, 2, brushed);
}

// A mock-up of a converter window: title bar, a file list, two waveforms and a row of buttons.
void drawScreenshot(CImageSet& set, int slot, double hueShift)
{
    CCanvas shot(1000, 620);
    shot.fill(roundedRect(0, 0, 1000, 620, 10), SPaint::rgb(38, 42, 50));
    shot.fill(roundedRect(0, 0, 1000, 56, 10), SPaint::rgb(58, 64, 76));
    for (int row = 0; row < 8; ++row)
        shot.fill(roundedRect(24, 80 + 40.0 * row, 360, 108 + 40.0 * row, 6),
                  row == 2 ? SPaint::rgb(70, 110 + hueShift, 160) : SPaint::rgb(52, 57, 67));
    for (int wave = 0; wave < 2; ++wave) {
        const double top = 90 + 230.0 * wave, middle = top + 95;
        shot.fill(roundedRect(390, top, 976, top + 190, 8), SPaint::rgb(28, 31, 37));
        shot.fill([=](double x, double y) {
            const double t = (x - 400) / 566;
            const double amplitude = 80 * std::fabs(std::sin(t * 9.0 + wave)) * (0.4 + 0.6 * std::fabs(std::sin(t * 2.3)));
            return (x < 400 || x > 966) ? 1.0 : std::fabs(y - middle) - amplitude;
        }, SPaint::rgb(90 + hueShift, 190, 170, 0.9));
    }
    for (int button = 0; button < 4; ++button)
        shot.fill(roundedRect(560 + 104.0 * button, 560, 656 + 104.0 * button, 596, 8), SPaint::rgb(80, 88, 104));
    addPicture(set, slot, 4, shot);
}

void drawQuenlar(CImageSet& set)
{
    CCanvas logo(256, 128);
    logo.fill(roundedRect(0, 0, 256, 128, 24), SPaint::rgb(24, 44, 84));
    logo.fill(band(circle(64, 64, 38), 0, 10), SPaint::rgb(240, 240, 250));
    logo.fill(segment(80, 80, 100, 100, 5), SPaint::rgb(240, 240, 250));
    for (int bar = 0; bar < 7; ++bar) {
        const double height = 14 + 40 * std::fabs(std::sin(bar * 0.9 + 0.4));
        logo.fill(roundedRect(124 + 16.0 * bar, 64 - height / 2, 134 + 16.0 * bar, 64 + height / 2, 4),
                  SPaint::rgb(120, 200, 240));
    }
    addPicture(set, 0, 4, logo);
}

void drawPattern(CImageSet& set)
{
    CCanvas pattern(256, 256);
    pattern.paint([](int x, int y) {
        const double distance = std::hypot(x - 127.5, y - 127.5);
        const double wave = 0.5 + 0.5 * std::cos(distance / 6.0);
        return SPaint::rgb(20 + 40 * wave, 90 + 70 * wave, 110 + 60 * wave);
    });
    addPicture(set, 0, 4, pattern);
}

const std::map<std::string, std::function<void(CImageSet&)>>& drawers()
{
    static const std::map<std::string, std::function<void(CImageSet&)>> table = {
        {"button", drawButton},
        {"checkbox", drawCheckbox},
        {"colorpicker", drawColorPicker},
        {"csurface", drawSlider},
        {"editbox", [](CImageSet& set) { addFrameRange(set, 0, panel(12, 4, 1.5, 130, 255)); }},
        {"frame", [](CImageSet& set) { addFrameRange(set, 0, kPanel); }},
        {"framedecor", [](CImageSet& set) { addFrameRange(set, 0, panel(20, 10, 3, 140, 230, true)); }},
        {"framex1", [](CImageSet& set) { addFrameRange(set, 0, panel(12, 4, 1.5, 120, 220)); }},
        {"framex2", [](CImageSet& set) { addFrameRange(set, 0, panel(16, 6, 2, 130, 228, true)); }},
        {"groupcaption", [](CImageSet& set) { addFrameRange(set, 0, panel(14, 6, 1.5, 160, 200)); }},
        {"popup", [](CImageSet& set) { addFrameRange(set, 0, panel(18, 6, 2, 140, 245)); }},
        {"popup2", [](CImageSet& set) { addFrameRange(set, 0, panel(18, 10, 2, 110, 240)); }},
        {"screenshots", [](CImageSet& set) {
             drawScreenshot(set, 0, 0);
             drawScreenshot(set, 1, 60);
         }},
        {"scroller", [](CImageSet& set) {
             drawScrollerRange(set, 0, false);
             drawScrollerRange(set, 10, true);
             drawScrollerArrows(set, 20);
         }},
        {"shadow", [](CImageSet& set) { addFrameRange(set, 0, shadowStyle(24, 12, 0.45)); }},
        {"shadowhard", [](CImageSet& set) { addFrameRange(set, 0, shadowStyle(16, 4, 0.6)); }},
        {"statusbar", [](CImageSet& set) { addFrameRange(set, 0, panel(10, 2, 1, 180, 210)); }},
        {"texture", drawTextures},
        {"quenlar", drawQuenlar},
        {"zentrovapattern", drawPattern},
    };
    return table;
}

} // namespace

bool writeImageSet(const SImageSetDef& definition, const std::string& outPath)
{
    const auto drawer = drawers().find(definition.objectName);
    if (drawer == drawers().end()) {
        std::fprintf(stderr, "gfxgen: no drawing for image set %s\n", definition.objectName);
        return false;
    }
    CImageSet set;
    drawer->second(set);
    for (int index = 0; index < definition.rangeCount; ++index) {
        const SRangeDef& range = definition.ranges[index];
        set.setRange(range.name, range.first, range.last);
    }
    return writeDataSet(set, outPath);
}

} // namespace gfxgen
