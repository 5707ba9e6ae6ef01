// The catalog of the embedded image sets and fonts: resource names, the objects of the shared tree
// that load them, their pixel formats and named ranges. The generator draws what this table names,
// the shared data set declares the objects, and the catalog test checks both against it; the
// data-set work extends it as views start to read more images.
#pragma once

namespace gfxgen {

struct SRangeDef {
    const char* name;
    int first;
    int last;       // inclusive
    int layerCount; // layers of every image of the range; a second layer has colour slot 1
};

struct SImageSetDef {
    const char* resourceName; // as the resource table names it
    const char* objectName;   // below "is." in the shared tree
    int bytesPerPixel;
    int textureCount;
    SRangeDef ranges[8];
    int rangeCount;
};

// The nine pieces of a frame range, by image number: bottom edge, left edge, right edge, top edge,
// bottom-left, bottom-right (its tone is the centre fill's), top-left, top-right, centre texture.
constexpr int kFrameImageCount = 9;

inline constexpr SImageSetDef kImageSets[] = {
    {"../../../Gfx/Imagesets/button.is", "button", 2, 1,
     {{"", 1, 8, 1}, {"Pushed", 11, 18, 1}, {"DynListArrow", 20, 20, 1}, {"DynListCircle", 21, 21, 1},
      {"HR", 22, 22, 1}, {"Color", 23, 23, 1}, {"IconCMD", 24, 24, 1}}, 7},
    {"../../../Gfx/Imagesets/checkbox.is", "checkbox", 2, 1, {{"", 0, 0, 1}, {"Checked", 1, 1, 1}}, 2},
    {"../../../Gfx/Imagesets/colorpicker.is", "colorpicker", 4, 2,
     {{"GradWhite", 0, 0, 1}, {"GradBlack", 1, 1, 1}, {"GradSelector", 2, 2, 1}, {"Spectrum", 3, 3, 1},
      {"SpectrumSelector", 4, 4, 1}}, 5},
    {"../../../Gfx/Imagesets/csurface.is", "csurface", 2, 1, {{"HSlider", 0, 5, 1}}, 1},
    {"../../../Gfx/Imagesets/editbox.is", "editbox", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/frame.is", "frame", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/framedecor.is", "framedecor", 2, 1, {{"", 0, 8, 2}}, 1},
    {"../../../Gfx/Imagesets/framex1.is", "framex1", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/framex2.is", "framex2", 2, 1, {{"", 0, 8, 2}}, 1},
    {"../../../Gfx/Imagesets/groupcaption.is", "groupcaption", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/popup.is", "popup", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/popup2.is", "popup2", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/screenshots.is", "screenshots", 4, 2, {{"", 0, 1, 1}}, 1},
    {"../../../Gfx/Imagesets/scroller.is", "scroller", 2, 1, {{"HBar", 0, 4, 2}, {"VBar", 10, 14, 2}, {"ArrowUp", 20, 20, 1}, {"ArrowDown", 21, 21, 1},
      {"ArrowLeft", 22, 22, 1}, {"ArrowRight", 23, 23, 1}}, 6},
    {"../../../Gfx/Imagesets/shadow.is", "shadow", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/shadowhard.is", "shadowhard", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/statusbar.is", "statusbar", 2, 1, {{"", 0, 8, 1}}, 1},
    {"../../../Gfx/Imagesets/texture.is", "texture", 2, 1, {{"", 0, 3, 1}}, 1},
    {"../../../Gfx/Imagesets/quenlar.is", "quenlar", 4, 1, {{"", 0, 0, 1}}, 1},
    {"Gfx/zentrovapattern.is", "zentrovapattern", 4, 1, {{"", 0, 0, 1}}, 1},
};

struct SFontDef {
    const char* resourceName;
    bool isBold;
    double emPixels; // em size at display scale 1
};

inline constexpr SFontDef kFonts[] = {
    {"../../../Gfx/Fonts/base.fnt", false, 14.4},          {"../../../Gfx/Fonts/base_b.fnt", true, 14.4},
    {"../../../Gfx/Fonts/compact.fnt", false, 13.0},       {"../../../Gfx/Fonts/compact-small.fnt", false, 11.5},
    {"../../../Gfx/Fonts/micro.fnt", false, 9.5},          {"../../../Gfx/Fonts/small.fnt", false, 12.0},
    {"../../../Gfx/Fonts/title.fnt", true, 19.0},
};

// The scale every embedded layer is made for.
constexpr double kDesignScale = 2.0;

} // namespace gfxgen
