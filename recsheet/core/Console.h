#pragma once

#include "Interfaces.h"

#include <ostream>
#include <string>

// The converter's displays for a run without a screen: everything is written as lines
// of text to one stream (standard error in the program).

// Prints the caption, each new task or detail text, and the overall progress at every
// further tenth.
// Nobody can press Abort, and nothing waits to be seen.
class ConsoleProgress : public ModelProgress {
public:
    explicit ConsoleProgress(std::ostream& out) : out(out) {}

    void start(const std::string& caption) override;
    void finish() override {}
    void processEvents() override {}
    bool aborted() const override { return false; }
    void pause(int) override {}

protected:
    void render() override;

private:
    std::ostream& out;
    std::string shownTask;
    std::string shownDetail;
    int shownTenth = -1;
};

// Prints each log line; a status text only when it is not the line just printed.
class ConsoleLog : public MessageLog {
public:
    explicit ConsoleLog(std::ostream& out) : out(out) {}

    void log(const std::string& line) override;
    void setStatus(const std::string& text) override;
    void clearLog() override {}

private:
    std::ostream& out;
    std::string lastLine;
};

// Prints messages under their caption; a question is answered No, and says so.
class ConsoleQuestions : public Questions {
public:
    explicit ConsoleQuestions(std::ostream& out) : out(out) {}

    void tell(const std::string& text, const std::string& caption) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;

private:
    std::ostream& out;
};
