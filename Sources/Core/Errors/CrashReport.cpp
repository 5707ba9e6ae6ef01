#include "Core/Errors/CrashReport.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/Errors/DebugLog.h"
#include "Platform/CCriticalSection.h"
#include "Platform/DialogProgram.h"
#include "Platform/SystemInfo.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qlx {

const char kErrorWindowTitle[] = "Application Message";
const char kCrashGeneralText[] =
    "An issue has happened when executing vendor's application.\n\nIf this issue persists, please contact "
    "application's support staff as soon as possible. Please, copy the following information to the clipboard by "
    "selecting its text and pressing Ctrl+Insert, and send it to the vendor. Use Shift+Insert to insert information "
    "from the clipboard into your message.";
const char kErrorReportGeneralText[] =
    "An issue has happened when executing the vendor's application.\n\nIf this issue persists, please contact "
    "application's support staff as soon as possible. Please, copy the following information to the clipboard by "
    "selecting its text and pressing Ctrl+Insert, and send it to the vendor.  Use Shift+Insert to insert "
    "information from the clipboard into your message.";

namespace {

constexpr int kMaxSymbolNameChars = 255;
// The programs that name the frames of a backtrace and show the window where the desktop has no
// dialog program, found beside the running program.
constexpr char kSymbolProgramName[] = "zentrova-symbols";
constexpr char kPlainWindowProgramName[] = "zentrova-error-window";
constexpr size_t kReportBytes = 64 * 1024;

// Text built in a buffer that the caller provides: usable inside a signal handler. What does not fit
// is cut off.
class CReportText {
public:
    CReportText(char* buffer, size_t capacity) : mBuffer(buffer), mCapacity(capacity) { mBuffer[0] = 0; }

    const char* text() const { return mBuffer; }
    size_t length() const { return mLength; }

    void append(const char* chars, size_t maxCount = size_t(-1))
    {
        for (size_t index = 0; index < maxCount && chars[index] && mLength + 1 < mCapacity; ++index)
            mBuffer[mLength++] = chars[index];
        mBuffer[mLength] = 0;
    }
    // Upper-case hexadecimal, exactly digitCount digits (leading zeros).
    void appendHex(uint64_t value, int digitCount)
    {
        char digits[17];
        for (int index = digitCount - 1; index >= 0; --index, value >>= 4)
            digits[index] = "0123456789ABCDEF"[value & 15];
        digits[digitCount] = 0;
        append(digits);
    }
    // Decimal with at least minDigitCount digits (leading zeros).
    void appendDecimal(uint64_t value, int minDigitCount)
    {
        char digits[21];
        int count = 0;
        do {
            digits[20 - ++count] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 || count < minDigitCount);
        digits[20] = 0;
        append(digits + 20 - count);
    }

private:
    char* mBuffer;
    size_t mCapacity;
    size_t mLength = 0;
};

const char* fileNameOf(const char* path)
{
    const char* name = std::strrchr(path, '/');
    return name ? name + 1 : path;
}

// source is what the symbol program found for the frame, or null when it gave no answer.
void appendFrameLine(uint64_t address, int number, const CFrameSource* source, CReportText& text)
{
    CSymbolInfo symbol;
    const bool hasSymbol = lookupSymbol(address, symbol);
    const int systemError = lastSystemError();
    text.appendDecimal(uint64_t(number), 3);
    text.append(" ");
    text.appendHex(address, 16);
    text.append(" [+");
    // Without a symbol the module (and the offset into it) is what locates the frame.
    if (source && source->symbolName[0]) {
        text.appendDecimal(address - source->symbolAddress, 8);
        text.append("] ");
        text.append(source->symbolName, kMaxSymbolNameChars);
    } else if (hasSymbol) {
        text.appendDecimal(address - symbol.symbolAddress, 8);
        text.append("] ");
        text.append(symbol.symbolName, kMaxSymbolNameChars);
    } else if (symbol.modulePath) {
        text.appendDecimal(address - symbol.moduleBase, 8);
        text.append("] ");
        text.append(fileNameOf(symbol.modulePath), kMaxSymbolNameChars);
    } else {
        text.appendDecimal(0, 8);
        text.append("] ?");
    }
    text.append(" ");
    if (source && source->fileName[0]) {
        text.append(source->fileName);
        text.append("( ");
        text.appendDecimal(source->lineNumber, 1);
        text.append(" )");
    } else {
        text.appendHex(uint32_t(systemError), 8);
    }
    text.append("\r\n");
}

// sources holds the symbol program's answers for the first sourceCount frames.
void appendFrames(const uint64_t* frames, int frameCount, const CFrameSource* sources, int sourceCount,
                  CReportText& text)
{
    const int recorded = frameCount < kBacktraceRecordedFrames ? frameCount : kBacktraceRecordedFrames;
    if (frameCount > recorded) {
        text.append("*** Unreported frames: ");
        text.appendDecimal(uint64_t(frameCount - recorded), 1);
        text.append("\r\n");
    }
    for (int index = 0; index < recorded; ++index)
        appendFrameLine(frames[index], recorded - 1 - index, index < sourceCount ? &sources[index] : nullptr, text);
    text.append("-----\r\n");
}

// sources has room for kBacktraceRecordedFrames answers.
void appendStack(const void* context, CFrameSource* sources, CReportText& text)
{
    uint64_t frames[kBacktraceRecordedFrames + kBacktraceCountedFrames];
    const int frameCount = walkStack(context, frames, int(sizeof(frames) / sizeof(frames[0])));
    const int recorded = frameCount < kBacktraceRecordedFrames ? frameCount : kBacktraceRecordedFrames;
    const int sourceCount = findFrameSources(frames, recorded, context != nullptr, sources);
    appendFrames(frames, frameCount, sources, sourceCount, text);
}

// The window's stand-in: title, general text and report as blocks of standard error. Signal-safe.
void writeReport(const char* title, const char* generalText, const char* report, size_t reportLength)
{
    writeStandardError(title, std::strlen(title));
    writeStandardError("\n\n", 2);
    writeStandardError(generalText, std::strlen(generalText));
    writeStandardError("\n\n", 2);
    writeStandardError(report, reportLength);
    if (reportLength == 0 || report[reportLength - 1] != '\n')
        writeStandardError("\n", 1);
}

std::string programFolder()
{
    std::string folder = queryModulePath();
    folder.erase(folder.rfind('/') + 1);
    return folder;
}

// The window is a dialog program showing the general text, a blank line and the report: a text box
// that scrolls and lets the user select and copy, 600 by 600 pixels. Without zenity or kdialog it is
// our own plain window, which needs no more of the desktop than the display.
std::vector<std::string> errorWindowArguments(EDialogProgram program, const char* title)
{
    if (program == EDialogProgram::zenity)
        return {"zenity", "--text-info", "--title", title, "--width", "600", "--height", "600"};
    if (program == EDialogProgram::kdialog)
        return {"kdialog", "--title", title, "--textbox", "/dev/stdin", "600", "600"};
    if (hasReachableDisplay())
        return {programFolder() + kPlainWindowProgramName, title};
    return {};
}

CCriticalSection gReportLock(2000);
char gCrashReport[kReportBytes];
CFrameSource gCrashFrameSources[kBacktraceRecordedFrames];
char gCrashWindowText[sizeof(kCrashGeneralText) + 2 + kReportBytes];
// Set while an error window is open: a report meanwhile is not shown, as waiting for the window
// would stall the reporting thread for as long as the user leaves it open.
std::atomic<bool> gIsErrorWindowOpen{false};

} // namespace

void topLevelExceptionFilter(const CCrashInfo& info)
{
    CReportText text(gCrashReport, sizeof(gCrashReport));
    text.append("Exception code: ");
    text.appendHex(info.code, 8);
    text.append("\r\nException address: ");
    text.appendHex(info.address, 16);
    text.append("\r\nBacktrace:\r\n");
    appendStack(info.context, gCrashFrameSources, text);
    writeReport(kErrorWindowTitle, kCrashGeneralText, text.text(), text.length());
    CReportText windowText(gCrashWindowText, sizeof(gCrashWindowText));
    windowText.append(kCrashGeneralText);
    windowText.append("\n\n");
    windowText.append(text.text());
    runCrashDialog(windowText.text(), windowText.length());
}

void prepareCrashWindow()
{
    prepareFrameSources(programFolder() + kSymbolProgramName);
    prepareCrashDialog(errorWindowArguments(CServiceSlot<IDialogPrograms>::current().findDialogProgram(),
                                            kErrorWindowTitle));
}

void writeBacktrace(const void* context, CFlexString& text)
{
    std::unique_ptr<char[]> buffer(new char[kReportBytes]);
    CReportText lines(buffer.get(), kReportBytes);
    std::vector<CFrameSource> sources(kBacktraceRecordedFrames);
    appendStack(context, sources.data(), lines);
    text.appendChars(lines.text());
}

void appendBacktraceLines(const uint64_t* frames, int frameCount, CFlexString& text)
{
    std::unique_ptr<char[]> buffer(new char[kReportBytes]);
    CReportText lines(buffer.get(), kReportBytes);
    appendFrames(frames, frameCount, nullptr, 0, lines);
    text.appendChars(lines.text());
}

void showErrorReport(CErrorChain* error)
{
    CFlexString report;
    if (error) {
        logError(error);
        for (const CFlexString* line : error->lines()) {
            report.append(*line);
            report.appendChars("\r\n");
        }
        discardError(error);
    } else {
        report = "<no details>";
    }
    showErrorWindow(kErrorWindowTitle, kErrorReportGeneralText, report);
}

void showErrorWindow(const CFlexString& title, const CFlexString& generalText, const CFlexString& report)
{
    const std::string titleBytes = title.toUtf8();
    const std::string generalBytes = generalText.toUtf8();
    const std::string reportBytes = report.toUtf8();
    {
        CCriticalSectionLock lock(gReportLock);
        writeReport(titleBytes.c_str(), generalBytes.c_str(), reportBytes.data(), reportBytes.size());
    }
    if (gIsErrorWindowOpen.exchange(true)) {
        writeDebugLog((titleBytes + " not shown while another one is open:").c_str());
        writeDebugLog(reportBytes.c_str());
        return;
    }
    IDialogPrograms& programs = CServiceSlot<IDialogPrograms>::current();
    CDialogCommand command;
    command.arguments = errorWindowArguments(programs.findDialogProgram(), titleBytes.c_str());
    command.input = generalBytes + "\n\n" + reportBytes;
    uint64_t process = 0;
    if (!command.arguments.empty() && programs.startProgram(command, process) == 0) {
        CDialogOutcome outcome;
        programs.finishProgram(process, outcome);
    }
    gIsErrorWindowOpen.store(false);
}

} // namespace qlx
