// What the job scheduler asks of the window it runs in: making jobs, the pause button, the
// question popups, error messages and closing. UI thread.
#pragma once

namespace qlx {

class CErrorChain;
class CProcessorBase;
struct CProcessQuestion;
struct CProcessorParams;

class CJobSchedulerHost {
public:
    // A job holding its own copy of task that posts its events to the window; not started; null
    // when no memory is left.
    virtual CProcessorBase* createProcessor(const CProcessorParams& task) = 0;
    [[nodiscard]] virtual CErrorChain* closeWindow() = 0;
    // The pause button's title: "Pause" or "Resume".
    [[nodiscard]] virtual CErrorChain* showPauseTitle(const char* title) = 0;
    // Opens the question's popup from the template that the window's attribute tagAttribute names.
    [[nodiscard]] virtual CErrorChain* openQuestionPopup(const char* tagAttribute, const CProcessQuestion& question) = 0;
    // Shows error to the user and takes it over.
    virtual void showError(CErrorChain* error) = 0;

protected:
    ~CJobSchedulerHost() = default;
};

} // namespace qlx
