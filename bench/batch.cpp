// A batch through the real job scheduler: 16 stereo 16-bit files of 60 s at 44100 Hz, each
// converted to 48000 Hz 16-bit by a CProcessor job, with 8 jobs at once and with 1, against sox
// converting the same files with "rate -v 48000", eight processes at once through xargs -P8. The
// inputs are made by sox (a 997 Hz sine and seeded noise) in $ZENTROVA_TEST_TMP or /tmp. Prints
// the wall times, the scaling from 1 to 8 jobs, the ratio to sox and the peak memory per job.
#include "Apps/zentrova/Job/CProcessor.h"
#include "Apps/zentrova/Scheduler/CJobScheduler.h"
#include "Apps/zentrova/Scheduler/CJobSchedulerHost.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Objects/CoreCreatorTable.h"
#include "Platform/MessageLoop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace qlx;

constexpr int kFileCount = 16;

std::filesystem::path benchFolder()
{
    const char* root = std::getenv("ZENTROVA_TEST_TMP");
    return std::filesystem::path(root && *root ? root : "/tmp") / "zentrova-bench-batch";
}

std::string inputName(int index)
{
    return "in" + std::to_string(index) + ".wav";
}

bool makeInputs()
{
    const std::filesystem::path folder = benchFolder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    const std::string first = (folder / inputName(0)).string();
    const std::string command = "sox -R -n -r 44100 -c 2 -b 16 '" + first +
        "' synth 60 sine 997 whitenoise vol 0.5 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    for (int index = 1; index < kFileCount; ++index)
        std::filesystem::copy_file(first, folder / inputName(index));
    return true;
}

// The process-manager window's part of a run, on this thread's message loop.
class CBatchWindow : public CObject, public CJobSchedulerHost {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CBatchWindow::onFinished>("process-finished");
        table.addEvent<&CBatchWindow::onCancelled>("process-cancelled");
        table.addEvent<&CBatchWindow::onQuestion>("process-question");
    }
    void release() override
    {
        if (scheduler)
            scheduler->stopJobs();
        CObject::release();
    }

    CProcessorBase* createProcessor(const CProcessorParams& task) override { return new CProcessor(task, this); }
    CErrorChain* closeWindow() override
    {
        postQuitMessage(0);
        return nullptr;
    }
    CErrorChain* showPauseTitle(const char*) override { return nullptr; }
    CErrorChain* openQuestionPopup(const char*, const CProcessQuestion& question) override
    {
        std::fprintf(stderr, "%s\n", question.message.toUtf8().c_str());
        ++failureCount;
        return scheduler->onAnswer(question.processId, true);
    }
    void showError(CErrorChain* error) override { discardError(error); }

    std::optional<CJobScheduler> scheduler;
    int failureCount = 0;

private:
    CErrorChain* onFinished(CAttrMap& parameters)
    {
        return scheduler->onJobEnded(parameters.valueFor("process-id").getInt(), true);
    }
    CErrorChain* onCancelled(CAttrMap& parameters)
    {
        return scheduler->onJobEnded(parameters.valueFor("process-id").getInt(), false);
    }
    CErrorChain* onQuestion(CAttrMap& parameters)
    {
        return scheduler->onQuestion(parameters.valueFor("process-id").getInt(), true,
                                     parameters.valueFor("title").getText(), parameters.valueFor("message").getText());
    }
};

CFlexString flex(const std::filesystem::path& path)
{
    const std::string text = path.string();
    return CFlexString::fromUtf8(text.data(), int(text.size()));
}

// Kilobytes of the process's peak resident set (VmHWM).
long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Seconds for the whole batch with jobLimit jobs at once; negative when a job failed.
double runBatch(CObject& ui, int jobLimit)
{
    const std::filesystem::path folder = benchFolder();
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
        std::filesystem::remove(entry.path());
    CObject* object = nullptr;
    if (CErrorChain* error = ui.addChild(object, "bench:batch-window", "batch", false)) {
        std::fprintf(stderr, "%s\n", takeErrorText(error).toUtf8().c_str());
        return -1;
    }
    auto* window = static_cast<CBatchWindow*>(object);
    CJobScheduler& scheduler = window->scheduler.emplace(*window, jobLimit);
    for (int index = 0; index < kFileCount; ++index) {
        CProcessorParams* task = scheduler.getTasks().addNew();
        task->processId = index;
        task->inputFile = flex(folder / inputName(index));
        task->outputFile = flex(folder / "out" / inputName(index));
        task->writeFile = flex(folder / "out" / (inputName(index) + ".temporary_0000beef"));
        task->bitDepth = 16;
        task->bandwidth = 99;
        task->outSampleRate = 48000;
        task->resampleFreq = 48000;
    }
    scheduler.setSeveralTasks(true);
    const auto start = std::chrono::steady_clock::now();
    if (CErrorChain* error = scheduler.startProcesses()) {
        std::fprintf(stderr, "%s\n", takeErrorText(error).toUtf8().c_str());
        return -1;
    }
    CWindowMessage message;
    while (getMessage(message) > 0)
        dispatchMessage(message);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool isComplete = window->failureCount == 0 && scheduler.getFinishedCount() == kFileCount;
    CObject::destroyObject(window);
    return isComplete ? seconds : -1;
}

double runSox()
{
    const std::filesystem::path folder = benchFolder();
    const std::string command = "cd '" + folder.string() +
        "' && ls in*.wav | xargs -P8 -I{} sox {} -b 16 out/sox_{} rate -v 48000 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string text;
    std::getline(file, text);
    return text;
}

} // namespace

int main()
{
    if (!makeInputs()) {
        std::fprintf(stderr, "sox cannot make the inputs\n");
        return 1;
    }
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    discardError(registry.registerCreator("ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers));
    discardError(registry.registerCreator("bench:batch-window", createObject<CBatchWindow>,
                                          CBatchWindow::registerHandlers));
    CObject* shared = new CObject;
    CObject::makeRoot(*shared);
    CObject::setSharedObject(shared);
    CObject* root = new CObject;
    CObject::makeRoot(*root, new CListenerRegistry);
    CObject* ui = nullptr;
    discardError(root->addChild(ui, "ui:ui-event-bridge", "ui", false));

    std::printf("batch: %d files, stereo 16-bit, 60 s, 44100 -> 48000 Hz, bandwidth 99 %%, load %s\n", kFileCount,
                loadAverage().c_str());
    const long baseKilobytes = peakKilobytes();
    const double eightJobs = runBatch(*ui, 8);
    const long eightJobsKilobytes = peakKilobytes();
    const double oneJob = runBatch(*ui, 1);
    const double sox = runSox();
    std::printf("8 jobs: %.2f s (%.2f Mframes/s)\n", eightJobs, kFileCount * 60 * 44100e-6 / eightJobs);
    std::printf("1 job:  %.2f s\n", oneJob);
    std::printf("sox -v, xargs -P8: %.2f s\n", sox);
    std::printf("scaling 1 -> 8 jobs: %.2fx; 8 jobs / sox: %.2f\n", oneJob / eightJobs, eightJobs / sox);
    std::printf("peak memory: %.2f MB more per running job (8 jobs)\n",
                double(eightJobsKilobytes - baseKilobytes) / 1024.0 / 8.0);

    CObject::destroyObject(root);
    CObject::setSharedObject(nullptr);
    CObject::destroyObject(shared);
    std::filesystem::remove_all(benchFolder());
    return eightJobs > 0 && oneJob > 0 && sox > 0 ? 0 : 1;
}
