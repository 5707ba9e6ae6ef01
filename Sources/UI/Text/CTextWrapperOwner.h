// CTextWrapperOwner: what a CTextWrapper needs of the view that owns it (a text view, a read-out):
// the display scale, redraws, the refresh of its highlight rectangles, its layout area and the
// image sets of inline images. Called on the owner's thread.
#pragma once

#include <cstdint>

namespace qlx {

class CFlexString;
class CImage;

class CTextWrapperOwner {
public:
    // The display scale of the owner's window (1 = 100 %).
    virtual double getTextDisplayScale() const = 0;
    // The size of the text may have changed: mark the owner's layout area changed and queue it.
    virtual void onTextSizeChanged() = 0;
    // Re-read the hover, selection and cursor rectangles before an invalidation.
    virtual void updateHighlightRects() = 0;
    // A rectangle in the owner's coordinates to redraw; the whole owner.
    virtual void invalidateTextRect(double x, double y, double width, double height) = 0;
    virtual void invalidateText() = 0;
    // The image of an inline image tag: the set at the path, the image of the name or the set's
    // first; null when there is none.
    virtual CImage* findTextImage(const CFlexString& setPath, const CFlexString& imageName) = 0;

protected:
    ~CTextWrapperOwner() = default;
};

} // namespace qlx
