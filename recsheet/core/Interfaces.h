#pragma once

#include "ProgressModel.h"

#include <cstdint>
#include <string>

// What the conversion work talks to while it runs. The program implements these with its
// main window, progress dialog and message boxes, or with standard error when there is
// no display; tests implement them with plain objects.

// The progress display with its Abort button. The work calls processEvents at its
// checkpoints, so that a display can repaint and take a press of Abort, and then looks at
// aborted().
class Progress {
public:
    virtual ~Progress();
    // Shows the display under a caption and clears a pending Abort.
    virtual void start(const std::string& caption) = 0;
    // Hides the display.
    virtual void finish() = 0;
    virtual void setTask(const std::string& text, int step, int count) = 0;
    virtual void setDetail(const std::string& text, std::int64_t position, std::int64_t maximum) = 0;
    virtual void setDetailPosition(std::int64_t position, std::int64_t maximum) = 0;
    virtual void nextStep(const std::string& text) = 0;
    virtual void processEvents() = 0;
    virtual bool aborted() const = 0;
    // A pause that lets the user see the finished bars; nothing when there is no dialog.
    virtual void pause(int milliseconds) = 0;
};

// A Progress that keeps its numbers in a ProgressModel and shows them through `render`,
// called after every change.
class ModelProgress : public Progress {
public:
    void setTask(const std::string& text, int step, int count) override;
    void setDetail(const std::string& text, std::int64_t position, std::int64_t maximum) override;
    void setDetailPosition(std::int64_t position, std::int64_t maximum) override;
    void nextStep(const std::string& text) override;

    const ProgressModel& model() const { return state; }

protected:
    virtual void render() = 0;

private:
    ProgressModel state;
};

// The log and the status line of the main window.
class MessageLog {
public:
    virtual ~MessageLog();
    // A new last line of the log; the status line shows it too.
    virtual void log(const std::string& line) = 0;
    virtual void setStatus(const std::string& text) = 0;
    virtual void clearLog() = 0;
};

// Message boxes.
class Questions {
public:
    virtual ~Questions();
    // Shows text under caption with an OK button.
    virtual void tell(const std::string& text, const std::string& caption) = 0;
    // Yes is true. Where nobody can answer, the answer is No.
    virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;
};
