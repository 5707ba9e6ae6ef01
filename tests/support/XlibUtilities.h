// Xlib and its utilities (images, visuals, window-manager hints) for the tests that talk to the X
// server themselves. Xutil.h defines NoValue, a mask of XParseGeometry that no test uses; files
// compiled after this one in a unity batch name the object model's NoValue types, which the
// macro would turn into 0.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#undef NoValue
