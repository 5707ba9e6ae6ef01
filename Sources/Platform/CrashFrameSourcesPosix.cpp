// The symbol program of a crash report on Linux: _Fork and execve of a path prepared at start-up,
// the frames and the answers through a socket pair (no SIGPIPE when the program goes early), poll
// until a deadline; only async-signal-safe calls once prepared.
#include "Platform/CrashSignals.h"

#include "Platform/CrashChildPosix.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlx {

namespace {

// Made once and never freed: a crash during the static teardown still finds it.
struct CPreparedProgram {
    std::string path;
    char* argv[2];
    // dladdr names the program itself by argv[0], which need not be a path to it.
    std::string mainModulePath;
    uint64_t mainModuleBase;
};

std::atomic<CPreparedProgram*> gPreparedProgram{nullptr};

constexpr size_t kModulePathBytes = 1024;
constexpr size_t kRequestBytes = 40 + kModulePathBytes;

// A request or answer line, built and read without allocating.
class CLineBuffer {
public:
    void appendHex(uint64_t value)
    {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value != 0);
        while (count > 0)
            appendChar(digits[--count]);
    }
    // Line breaks inside a path would split the request: they become '?'.
    void appendText(const char* text, size_t maxBytes)
    {
        for (size_t index = 0; index < maxBytes && text[index]; ++index)
            appendChar(text[index] == '\n' ? '?' : text[index]);
    }
    void appendChar(char c)
    {
        if (mLength < sizeof(mBytes))
            mBytes[mLength++] = c;
    }
    const char* bytes() const { return mBytes; }
    size_t length() const { return mLength; }

private:
    char mBytes[kRequestBytes];
    size_t mLength = 0;
};

void buildRequest(const CPreparedProgram& prepared, uint64_t address, CLineBuffer& line)
{
    Dl_info module = {};
    const bool hasModule = dladdr(reinterpret_cast<void*>(uintptr_t(address)), &module) != 0 && module.dli_fname;
    line.appendHex(address);
    line.appendChar(' ');
    const uint64_t base = hasModule ? uint64_t(uintptr_t(module.dli_fbase)) : 0;
    line.appendHex(base);
    line.appendChar(' ');
    if (!hasModule)
        line.appendChar('-');
    else if (base == prepared.mainModuleBase)
        line.appendText(prepared.mainModulePath.c_str(), kModulePathBytes);
    else
        line.appendText(module.dli_fname, kModulePathBytes);
    line.appendChar('\n');
}

int64_t monotonicMilliseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Copies the field up to the next tab (or the end) into target, cut to fit; moves past the tab.
const char* takeField(const char* field, const char* end, char* target, size_t capacity)
{
    size_t length = 0;
    while (field < end && *field != '\t') {
        if (length + 1 < capacity)
            target[length++] = *field;
        ++field;
    }
    target[length] = 0;
    return field < end ? field + 1 : end;
}

uint64_t parseNumber(const char* text, int base)
{
    uint64_t value = 0;
    for (; *text; ++text) {
        const char c = *text;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0 || digit >= base)
            return 0;
        value = value * uint64_t(base) + uint64_t(digit);
    }
    return value;
}

// "symbol-address line file name": a symbol address of "-" (or 0) leaves the name empty.
void parseAnswer(const char* line, const char* end, CFrameSource& source)
{
    char number[24];
    line = takeField(line, end, number, sizeof(number));
    source.symbolAddress = parseNumber(number, 16);
    line = takeField(line, end, number, sizeof(number));
    source.lineNumber = uint32_t(parseNumber(number, 10));
    line = takeField(line, end, source.fileName, sizeof(source.fileName));
    takeField(line, end, source.symbolName, sizeof(source.symbolName));
    if (source.symbolAddress == 0)
        source.symbolName[0] = 0;
    if (source.lineNumber == 0)
        source.fileName[0] = 0;
}

// Sends the requests and collects whole answer lines until every frame has one, the program
// closes its end or the deadline passes.
int exchange(int socket, const CPreparedProgram& prepared, const uint64_t* frames, int frameCount, bool hasContext,
             CFrameSource* sources)
{
    const int64_t deadline = monotonicMilliseconds() + kFrameSourceWaitMilliseconds;
    int requested = 0, answered = 0;
    CLineBuffer request;
    size_t requestSent = 0;
    bool isWriting = true;
    char answer[2 * kFrameTextBytes + 64];
    size_t answerLength = 0;
    while (answered < frameCount) {
        if (isWriting && requestSent == request.length()) {
            if (requested == frameCount) {
                shutdown(socket, SHUT_WR);
                isWriting = false;
            } else {
                // A return address lies behind its call: the byte before it is in the calling line.
                const bool isExact = hasContext && requested == 0;
                request = CLineBuffer();
                buildRequest(prepared, frames[requested] - (isExact ? 0 : 1), request);
                requestSent = 0;
                ++requested;
                continue;
            }
        }
        const int64_t left = deadline - monotonicMilliseconds();
        if (left <= 0)
            break;
        pollfd descriptor = {socket, short(POLLIN | (isWriting ? POLLOUT : 0)), 0};
        if (poll(&descriptor, 1, int(left)) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (isWriting && (descriptor.revents & POLLOUT)) {
            const ssize_t sent = send(socket, request.bytes() + requestSent, request.length() - requestSent,
                                      MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EINTR && errno != EAGAIN)
                break;
            requestSent += sent > 0 ? size_t(sent) : 0;
        }
        if (descriptor.revents & (POLLIN | POLLHUP | POLLERR)) {
            char received[512];
            const ssize_t got = recv(socket, received, sizeof(received), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                break;
            for (ssize_t index = 0; index < got && answered < frameCount; ++index) {
                if (received[index] != '\n') {
                    if (answerLength < sizeof(answer))
                        answer[answerLength++] = received[index];
                    continue;
                }
                parseAnswer(answer, answer + answerLength, sources[answered++]);
                answerLength = 0;
            }
        }
    }
    return answered;
}

} // namespace

bool prepareFrameSources(const std::string& programPath)
{
    if (programPath.empty() || access(programPath.c_str(), X_OK) != 0) {
        gPreparedProgram.store(nullptr);
        return false;
    }
    // This file is linked into the program itself, so its own module is the program's.
    Dl_info self = {};
    dladdr(reinterpret_cast<void*>(&prepareFrameSources), &self);
    char modulePath[kModulePathBytes];
    const ssize_t length = readlink("/proc/self/exe", modulePath, sizeof(modulePath) - 1);
    auto* prepared = new CPreparedProgram{programPath, {}, length > 0 ? std::string(modulePath, size_t(length)) : "",
                                          uint64_t(uintptr_t(self.dli_fbase))};
    prepared->argv[0] = prepared->path.data();
    prepared->argv[1] = nullptr;
    // An earlier preparation stays allocated: a crashing thread may be reading it.
    gPreparedProgram.store(prepared);
    return true;
}

int findFrameSources(const uint64_t* frames, int frameCount, bool hasContext, CFrameSource* sources)
{
    const CPreparedProgram* prepared = gPreparedProgram.load();
    if (!prepared || frameCount <= 0)
        return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    const pid_t child = startCrashChild(prepared->path.c_str(), prepared->argv, ends[1], ends[1]);
    close(ends[1]);
    int answered = 0;
    if (child > 0) {
        answered = exchange(ends[0], *prepared, frames, frameCount, hasContext, sources);
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(ends[0]);
    return answered;
}

} // namespace qlx
