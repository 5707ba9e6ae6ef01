// For the display connection's X11 file: the clipboard of the display joins and leaves with the
// connection and sees every event read before the windows do.
#pragma once

#include <chrono>

namespace qlx {

// The display's clipboard becomes the real clipboard backend (Clipboard.h).
void openDisplayClipboard(void* display);
// Gives up the selection and destroys the clipboard's window before the connection closes.
void closeDisplayClipboard();
// True when the event (an XEvent) was the clipboard's: a request for or a loss of the selection,
// or the property changes of a transfer in parts.
bool handleDisplayClipboardEvent(const void* xEvent);

// For a program about to end whose copy should stay: asks the clipboard manager, when one runs, to
// keep what the clipboard owns (as closeDisplayClipboard does); true when the CLIPBOARD is still
// ours afterwards, for serveDisplayClipboard.
bool handDisplayClipboardToManager();
// Serves what the clipboard owns until another client takes the CLIPBOARD or the time is over; a
// display that closes ends the process (Xlib's input-output error).
void serveDisplayClipboard(std::chrono::seconds limit);

} // namespace qlx
