// For the crash report's POSIX files: the helper programs that a signal handler starts.
#pragma once

#include <sys/types.h>

namespace qlx {

// Starts the program at path with argv in a child process with no signal blocked: its standard
// input reads inputDescriptor; with an outputDescriptor (not -1) its standard output writes that
// and its standard error goes nowhere. The pid, or -1. Signal-safe.
pid_t startCrashChild(const char* path, char* const argv[], int inputDescriptor, int outputDescriptor);

} // namespace qlx
