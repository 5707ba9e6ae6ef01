// Windows in memory: the handles are the message loop's own, so that paint requests, posted input
// and destruction run as with the display's windows.
#include "support/FakeNativeWindows.h"

#include "Platform/WindowMessages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qlx {

namespace {

// Keeps each fake window as an entry in one map, keyed by a handle from the message loop, and
// imitates what a display does to it. Creating a window also gives it a native id, and that id
// ties painting together: beginPaint hands it out as the drawable, an image's put passes it to
// putPixels, and putPixels finds the window by it. Showing a hidden window or resizing one
// invalidates it, which gives beginPaint an update rectangle to report. Focus changes are posted
// as messages rather than delivered at once.
void post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (window != WindowHandle::none)
        [[maybe_unused]] const int code = postMessage(window, message, wParam, lParam);
}

// Pixels in memory, put by copying them into the fake window.
class CMemoryImage final : public ISurfaceImage {
public:
    // Rows are packed without padding, so an image 10 pixels wide has a stride of 40 bytes. The
    // factors are widened before multiplying so that the size isn't computed in 32 bits.
    CMemoryImage(CFakeNativeWindows& windows, int32_t width, int32_t height)
        : mWindows(windows), mPixels(size_t(width) * size_t(height) * 4), mStrideBytes(width * 4)
    {
    }
    uint8_t* pixels() const override { return const_cast<uint8_t*>(mPixels.data()); }
    bool isShared() const override { return false; }
    void put(uint64_t drawable, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
             int32_t y) override
    {
        // The byte offset of the first source pixel: in an image 10 wide, source (3, 2) starts at
        // 2 * 40 + 3 * 4 = 92. Only the target is clipped later, so the source rectangle must lie
        // inside the image.
        mWindows.putPixels(drawable, mPixels.data() + int64_t(sourceY) * mStrideBytes + int64_t(sourceX) * 4,
                           mStrideBytes, width, height, x, y);
    }
    void flush() override {}

private:
    // A reference, so the window backend must outlive every image that is still put.
    CFakeNativeWindows& mWindows;
    std::vector<uint8_t> mPixels;
    int32_t mStrideBytes;
};

} // namespace

CFakeNativeWindows::~CFakeNativeWindows()
{
    // Calls destroyWindow directly, since destroyNativeWindow would erase the entry the loop
    // stands on.
    for (const auto& [handle, window] : mWindows)
        destroyWindow(WindowHandle(handle));
}

const CFakeNativeWindows::CWindow* CFakeNativeWindows::find(WindowHandle window) const
{
    const auto found = mWindows.find(uintptr_t(window));
    return found != mWindows.end() ? &found->second : nullptr;
}

CFakeNativeWindows::CWindow* CFakeNativeWindows::findWindow(WindowHandle window)
{
    return const_cast<CWindow*>(find(window));
}

CSystemError CFakeNativeWindows::createNativeWindow(const CNativeWindowParams& params, WindowHandle& window)
{
    // Cleared first, so that every failing return leaves the caller with no window.
    window = WindowHandle::none;
    // A host id of 0 asks for no host; any other must belong to a window still in the map.
    const bool hasHost = !params.hostNativeId || std::any_of(mWindows.begin(), mWindows.end(), [&](const auto& entry) {
                             return entry.second.nativeId == params.hostNativeId;
                         });
    if (params.width < 1 || params.height < 1 || !hasHost)
        return {"createNativeWindow", EINVAL};
    WindowHandle handle;
    if (const int code = createClassWindow(params.className, handle))
        return {"createNativeWindow", code};
    CWindow& made = mWindows[uintptr_t(handle)];
    made.params = params;
    // These are the caller's pointers and may not outlive the call; the title's text is kept in a
    // string of its own.
    made.params.className = made.params.title = nullptr;
    made.title = params.title ? params.title : "";
    made.rect = {params.x, params.y, params.width, params.height};
    made.pixels.assign(size_t(params.width) * size_t(params.height), 0u);
    // Ids start at 1, which leaves 0 to mean no window, and are not reused, so a late put to a
    // destroyed window finds no target.
    made.nativeId = ++mLastNativeId;
    setWindowNativeId(handle, made.nativeId);
    setWindowClientSize(handle, params.width, params.height);
    window = handle;
    return {};
}

void CFakeNativeWindows::destroyNativeWindow(WindowHandle window)
{
    // Capture and focus are dropped without posting messages, so that neither getter names a
    // window that is gone.
    if (mCapture == window)
        mCapture = WindowHandle::none;
    if (mFocus == window)
        mFocus = WindowHandle::none;
    // The entry goes before the handle, so a lookup made while destroyWindow runs already gives
    // null.
    mWindows.erase(uintptr_t(window));
    destroyWindow(window);
}

void CFakeNativeWindows::showWindow(WindowHandle window, EShowCommand command)
{
    CWindow* shown = findWindow(window);
    if (!shown)
        return;
    const bool wasVisible = shown->isVisible;
    // Minimizing also counts as hidden, so showing the window again afterwards invalidates it.
    shown->isVisible = command == EShowCommand::show || command == EShowCommand::showNoActivate;
    shown->isMinimized = command == EShowCommand::minimize;
    // A window that appears is exposed whole.
    if (shown->isVisible && !wasVisible)
        invalidateWindowRect(window, nullptr);
    if (command == EShowCommand::show)
        setFocus(window);
}

bool CFakeNativeWindows::getWindowRect(WindowHandle window, CPixelRect& rect)
{
    const CWindow* found = find(window);
    if (found)
        rect = found->rect;
    return found != nullptr;
}

void CFakeNativeWindows::moveWindow(WindowHandle window, const CPixelRect& rect)
{
    CWindow* moved = findWindow(window);
    if (!moved)
        return;
    moved->rect.x = rect.x;
    moved->rect.y = rect.y;
    // Keeps to the minimum size that creation demands: a request for 0 x -5 gives 1 x 1. A pure
    // move skips the block below and keeps the pixels.
    const int32_t width = std::max(rect.width, 1), height = std::max(rect.height, 1);
    if (width != moved->rect.width || height != moved->rect.height) {
        // As on the display, a window that changes its size loses its pixels and is exposed whole.
        moved->rect.width = width;
        moved->rect.height = height;
        // Must change together with the rectangle, because putPixels computes its row offsets from
        // rect.width.
        moved->pixels.assign(size_t(width) * size_t(height), 0u);
        setWindowClientSize(window, width, height);
        invalidateWindowRect(window, nullptr);
    }
}

void CFakeNativeWindows::setWindowTitle(WindowHandle window, const char* utf8Title)
{
    if (CWindow* titled = findWindow(window); titled && utf8Title)
        titled->title = utf8Title;
}

// The focus messages in the order the display's focus events give them.
void CFakeNativeWindows::setFocus(WindowHandle window)
{
    // Focusing the window that already has the focus posts nothing.
    if (!findWindow(window) || mFocus == window)
        return;
    const WindowHandle previous = mFocus;
    if (previous != WindowHandle::none) {
        post(previous, WM_ACTIVATE, WA_INACTIVE, 0);
        post(previous, WM_KILLFOCUS, uintptr_t(window), 0);
    }
    // Set while the messages are still queued, so handlers that run later see the new focus from
    // getFocus.
    mFocus = window;
    // Nothing resets this flag, so only the first focus posts WM_ACTIVATEAPP. Moving from A to B
    // later gives A WM_ACTIVATE and WM_KILLFOCUS, then B WM_ACTIVATE and WM_SETFOCUS.
    if (!mIsApplicationActive) {
        mIsApplicationActive = true;
        post(window, WM_ACTIVATEAPP, 1, 0);
    }
    post(window, WM_ACTIVATE, WA_ACTIVE, 0);
    post(window, WM_SETFOCUS, uintptr_t(previous), 0);
}

bool CFakeNativeWindows::beginPaint(WindowHandle window, CPixelRect& updateRect, uint64_t& drawable)
{
    const CWindow* painted = find(window);
    drawable = painted ? painted->nativeId : 0;
    // False for an unknown window or when getUpdateRect reports nothing to paint; in the latter
    // case the drawable is still filled in.
    return painted && getUpdateRect(window, updateRect);
}

CSystemError CFakeNativeWindows::createSurfaceImage(int32_t width, int32_t height, std::unique_ptr<ISurfaceImage>& image,
                                                    ESurfaceStage&)
{
    image = std::make_unique<CMemoryImage>(*this, width, height);
    return {};
}

void CFakeNativeWindows::trackMouseLeave(WindowHandle window)
{
    if (CWindow* tracked = findWindow(window))
        tracked->isLeaveTracked = true;
}

void CFakeNativeWindows::setCapture(WindowHandle window)
{
    // An unknown handle leaves the present capture as it is.
    if (findWindow(window))
        mCapture = window;
}

void CFakeNativeWindows::setCursorPos(int32_t screenX, int32_t screenY)
{
    // Only stores the position; no mouse message is posted.
    mCursorX = screenX;
    mCursorY = screenY;
}

bool CFakeNativeWindows::getCursorPos(int32_t& screenX, int32_t& screenY)
{
    screenX = mCursorX;
    screenY = mCursorY;
    return true;
}

void CFakeNativeWindows::putPixels(uint64_t nativeId, const uint8_t* pixels, int32_t strideBytes, int32_t width,
                                   int32_t height, int32_t x, int32_t y)
{
    // A linear search, as the map is ordered by handle and not by native id.
    const auto target = std::find_if(mWindows.begin(), mWindows.end(),
                                     [&](const auto& entry) { return entry.second.nativeId == nativeId; });
    if (target == mWindows.end())
        return;
    CWindow& window = target->second;
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    // With x = -5 and width 20 in a window 100 wide, left is 0 and right is 15: each row copies 15
    // pixels, starting at source column 5. A rectangle wholly outside leaves right <= left or an
    // empty row range, and nothing is copied.
    const int32_t right = std::min(x + width, window.rect.width), bottom = std::min(y + height, window.rect.height);
    for (int32_t row = top; row < bottom; ++row)
        if (right > left)
            std::memcpy(&window.pixels[size_t(row) * size_t(window.rect.width) + size_t(left)],
                        pixels + int64_t(row - y) * strideBytes + int64_t(left - x) * 4, size_t(right - left) * 4);
}

} // namespace qlx
