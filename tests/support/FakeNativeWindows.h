// Native windows kept in memory, for tests without a display: windows are made, shown, moved,
// titled, focused and painted as on the display, each keeping the pixels put on it; the pointer
// and the capture are state of their own. A test sets it as the current window backend
// (CScopedService<INativeWindows>) before the windows are made and restores the real one after they
// are gone. User-interface thread, as the real backend.
#pragma once

#include "Platform/NativeWindow.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qlx {

class CFakeNativeWindows final : public INativeWindows {
public:
    struct CWindow {
        CNativeWindowParams params; // as made, the strings left out
        std::string title;
        CPixelRect rect;
        uint64_t nativeId = 0;
        bool isVisible = false;
        bool isMinimized = false;
        bool isLeaveTracked = false;
        // The pixels put on the window as the surfaces hold them (0xXXRRGGBB, the top byte unused),
        // rect.width x rect.height row by row; a size change clears them.
        std::vector<uint32_t> pixels;
    };

    CFakeNativeWindows() = default;
    CFakeNativeWindows(const CFakeNativeWindows&) = delete;
    CFakeNativeWindows& operator=(const CFakeNativeWindows&) = delete;
    // The handles of the windows still open go, as when a display closes.
    ~CFakeNativeWindows();

    // The window of a handle this backend made and has not destroyed; null for any other.
    const CWindow* find(WindowHandle window) const;
    size_t windowCount() const { return mWindows.size(); }

    CSystemError createNativeWindow(const CNativeWindowParams& params, WindowHandle& window) override;
    void setApplicationIcon(const uint32_t*, size_t) override {}
    void destroyNativeWindow(WindowHandle window) override;
    void showWindow(WindowHandle window, EShowCommand command) override;
    bool getWindowRect(WindowHandle window, CPixelRect& rect) override;
    void moveWindow(WindowHandle window, const CPixelRect& rect) override;
    void setWindowTitle(WindowHandle window, const char* utf8Title) override;
    void setFocus(WindowHandle window) override;
    WindowHandle getFocus() override { return mFocus; }
    bool beginPaint(WindowHandle window, CPixelRect& updateRect, uint64_t& drawable) override;
    void endPaint(WindowHandle window) override { validateWindow(window); }
    CSystemError createSurfaceImage(int32_t width, int32_t height, std::unique_ptr<ISurfaceImage>& image,
                                    ESurfaceStage& failedStage) override;
    void trackMouseLeave(WindowHandle window) override;
    void setCapture(WindowHandle window) override;
    void releaseCapture() override { mCapture = WindowHandle::none; }
    WindowHandle getCapture() override { return mCapture; }
    void setCursorPos(int32_t screenX, int32_t screenY) override;
    bool getCursorPos(int32_t& screenX, int32_t& screenY) override;
    void setCursorVisible(bool isVisible) override { mIsCursorVisible = isVisible; }
    bool isCursorVisible() const { return mIsCursorVisible; }
    void setKeyboardHook(KeyboardHookProc hook) override { mKeyboardHook = hook; }
    KeyboardHookProc keyboardHook() const { return mKeyboardHook; }

    // For the surface images: copies the rectangle of pixels (strideBytes a row) to (x, y) of the
    // window with the native id, clipped to the window.
    void putPixels(uint64_t nativeId, const uint8_t* pixels, int32_t strideBytes, int32_t width, int32_t height,
                   int32_t x, int32_t y);

private:
    CWindow* findWindow(WindowHandle window);

    std::map<uintptr_t, CWindow> mWindows; // by handle
    uint64_t mLastNativeId = 0;
    WindowHandle mFocus = WindowHandle::none;
    WindowHandle mCapture = WindowHandle::none;
    bool mIsApplicationActive = false;
    int32_t mCursorX = 0;
    int32_t mCursorY = 0;
    bool mIsCursorVisible = true;
    KeyboardHookProc mKeyboardHook = nullptr;
};

} // namespace qlx
