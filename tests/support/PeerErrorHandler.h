// Xlib's default error handler ends the process. A test's own connection that looks at the windows
// of a program in another process has to bear with a window going between two requests (a popup
// closing, a dialog ending): such a request fails with BadWindow or BadDrawable and returns
// nothing. Any other error still goes to the default handler.
#pragma once

namespace qlx::test {

void installPeerErrorHandler();

} // namespace qlx::test
