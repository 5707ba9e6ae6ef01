/* Preloaded into the program by the pointer walk: every cursor hide and show of the program is
   noted as "h" or "s" in the file named by ZENTROVA_CURSOR_COUNT, then passed on to the real call.
   Another client cannot ask the server whether the cursor is hidden; the program's own calls tell. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef void (*CursorCall)(Display*, Window);

static void passOn(const char* mark, const char* name, Display* display, Window window)
{
    const char* path = getenv("ZENTROVA_CURSOR_COUNT");
    FILE* file = path ? fopen(path, "a") : NULL;
    if (file) {
        fputs(mark, file);
        fclose(file);
    }
    CursorCall real = (CursorCall)dlsym(RTLD_NEXT, name);
    if (real)
        real(display, window);
}

void XFixesHideCursor(Display* display, Window window) { passOn("h", "XFixesHideCursor", display, window); }

void XFixesShowCursor(Display* display, Window window) { passOn("s", "XFixesShowCursor", display, window); }
