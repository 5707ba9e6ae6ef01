// A batch through the real job scheduler: 16 stereo 16-bit files of 60 s at 44100 Hz, each
// converted to 48000 Hz 16-bit by a CProcessor job, with 8 jobs at once and with 1, against sox
// converting the same files with "rate -v 48000", eight processes at once through xargs -P8. The
// inputs are made by sox (a 997 Hz sine and seeded noise) in $ZENTROVA_TEST_TMP or /tmp. Prints
// the wall times, the scaling from 1 to 8 jobs, the ratio to sox and the peak memory per job.
// Before them, in a child of its own: the process-manager window made from the program's data set
// runs the same batch (its own task list, 8 jobs) three times, ticked and rendered headless
// through the window renderer's pass while 8 jobs run: the render times' median and 99th percentile.
#include "LoadAverage.h"
#include "Apps/zentrova/Job/CProcessor.h"
#include "Apps/zentrova/Scheduler/CJobScheduler.h"
#include "Apps/zentrova/Scheduler/CJobSchedulerHost.h"
#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Apps/zentrova/Windows/CAppMainWindow.h"
#include "Apps/zentrova/Windows/CProcessManagerWindow.h"
#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Objects/CoreCreatorTable.h"
#include "Platform/MessageLoop.h"
#include "resampler/CDSPFFTObject.h"
#include "support/HeadlessCreators.h"
#include "support/TestRenderPass.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Seconds for the first fileCount files with jobLimit jobs at once; negative when a job failed.
double runBatch(CObject& ui, int jobLimit, int fileCount = kFileCount)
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
    for (int index = 0; index < fileCount; ++index) {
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
    const bool isComplete = window->failureCount == 0 && scheduler.getFinishedCount() == fileCount;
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

// Work files of running jobs in the bench folder.
int runningJobs()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(benchFolder()))
        count += entry.path().filename().string().find(".temporary_") != std::string::npos;
    return count;
}

std::vector<double> gRenderMilliseconds;

// The process-manager window's outputs beside the inputs.
void removeOutputs()
{
    for (const auto& entry : std::filesystem::directory_iterator(benchFolder()))
        if (entry.is_regular_file() && entry.path().filename().string().find("_ztv") != std::string::npos)
            std::filesystem::remove(entry.path());
}

// Until the batch is done: the window's posted events through the loop, a tick, and a render pass
// timed whenever 8 jobs run and it draws. The window's timer ticks ten times a second; here every 20 ms, for
// more passes while the jobs run: each tick sets the items' percents, so each pass draws.
void renderWhileEightRun(CProcessManagerWindow& window)
{
    testsupport::CTestRenderPass pass(window, 500, 400);
    bool hasStarted = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (auto next = std::chrono::steady_clock::now(); next < giveUp; next += std::chrono::milliseconds(20)) {
        CWindowMessage message;
        while (peekMessage(message))
            dispatchMessage(message);
        std::this_thread::sleep_until(next);
        const int running = runningJobs();
        if (hasStarted && running == 0)
            break;
        hasStarted = hasStarted || running > 0;
        if (CErrorChain* tick = window.runEvent("update-timer"))
            logAndDiscardError(tick);
        const auto start = std::chrono::steady_clock::now();
        pass.run();
        if (running == 8 && !pass.drawnSectors().empty())
            gRenderMilliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
}

// The program's tree, the batch settings, and the process-manager window made as the batch window
// makes it.
CErrorChain* measureRender(CCommandLine&)
{
    CObject* root = nullptr;
    if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
        return error;
    const std::pair<const char*, std::string> settings[] = {
        {"batch-input-dir", benchFolder().string()}, {"batch-scan-subdirs", "false"}, {"batch-prefix", ""},
        {"batch-suffix", "_ztv"}, {"out-sample-rate", "48000"}, {"resample-freq-value", "48000"},
        {"bit-depth", "16"}, {"bandwidth", "99"}, {"batch-delete-orig", "false"}};
    for (const auto& [name, value] : settings)
        CConversionSettings::writeText(name, flex(value));
    CAppMainWindow* mainWindow = nullptr;
    CErrorChain* error = root->findObjectChecked(mainWindow, "ui.main-window");
    for (int round = 0; round < 3 && !error; ++round) {
        CProcessManagerWindow* window = nullptr;
        CAttrMap assignments;
        assignments.valueFor("main-window").setText(mainWindow->getFullName());
        assignments.valueFor("is-batch").setText("true");
        error = mainWindow->createChild(window, "ui:process-manager-window", "process-manager", true, &assignments,
                                        nullptr);
        if (!error) {
            renderWhileEightRun(*window);
            CObject::destroyObject(window);
        }
        // The next round's scan would take them.
        removeOutputs();
    }
    CObject::destroyObject(root);
    return error;
}

// In a child: the object registries are the program's there. Prints the figures; false on a failure.
bool reportRender()
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const std::filesystem::path settings = benchFolder() / "settings";
        CAppData* const stores[] = {&CAppDataLocal::instance(), &CAppDataGlobal::instance(), &CAppDataGroup::instance()};
        for (CAppData* store : stores)
            store->setBaseFolders(flex(settings / "program/"), flex(settings / "user/"));
        static std::vector<CCreatorEntry> rows = testsupport::headlessCreators();
        static const CCreatorEntry* const tables[] = {rows.data()};
        const char* const arguments[] = {"bench_batch"};
        const int code = runApplication(1, arguments, CApplicationSetup{tables}, measureRender);
        std::vector<double>& times = gRenderMilliseconds;
        std::sort(times.begin(), times.end());
        if (code == 0 && !times.empty())
            std::printf("process-manager window render with 8 jobs running: median %.2f ms, p99 %.2f ms (%zu passes)\n",
                        times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)],
                        times.size());
        std::fflush(nullptr);
        _exit(code == 0 && !times.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}


} // namespace

int main()
{
    if (!makeInputs()) {
        std::fprintf(stderr, "sox cannot make the inputs\n");
        return 1;
    }
    const bool isRendered = reportRender();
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
                bench::loadAverage().c_str());
    const long baseKilobytes = peakKilobytes();
    // The first jobs of a process have the transforms they use measured in the background, a
    // thread beside them that holds the planner while it measures: one job and the measurement
    // first, so that both timed runs work with the same plans.
    const double warmUp = runBatch(*ui, 1, 1);
    ztv::CDSPFFTObject::waitForMeasuredPlans();
    std::printf("warm-up: 1 file, then the measured plans: %.2f s\n", warmUp);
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
    return isRendered && warmUp > 0 && eightJobs > 0 && oneJob > 0 && sox > 0 ? 0 : 1;
}
