/*
 * Console displays write each line to one stream and flush it at once. The progress display
 * remembers what it last printed and prints only on a change. Start forgets that memory, so the
 * first render after it always prints.
 */
#include "Console.h"

namespace {

const char* const unansweredQuestion = "No one can answer here: taking No.";

} // namespace

void ConsoleProgress::start(const std::string& caption)
{
    shownTask.clear();
    shownDetail.clear();
    shownTenth = -1;
    out << caption << '\n' << std::flush;
}

void ConsoleProgress::render()
{
    const ProgressModel& m = model();
    // Integer tenths: a position of 37% of overallMaximum gives tenth 3, printed as "[30%]". A new
    // line is printed only when task, detail or tenth changes.
    const int tenth = m.overallPosition * 10 / ProgressModel::overallMaximum;
    if (m.task == shownTask && m.detail == shownDetail && tenth == shownTenth)
        return;
    shownTask = m.task;
    shownDetail = m.detail;
    shownTenth = tenth;
    out << "[" << tenth * 10 << "%] " << m.task;
    if (!m.detail.empty())
        out << ' ' << m.detail;
    out << '\n' << std::flush;
}

void ConsoleLog::log(const std::string& line)
{
    out << line << '\n' << std::flush;
    lastLine = line;
}

void ConsoleLog::setStatus(const std::string& text)
{
    // A status equal to the line just logged is skipped, so a log followed by the same status
    // prints once.
    if (text != lastLine)
        log(text);
}

void ConsoleQuestions::tell(const std::string& text, const std::string& caption)
{
    out << caption << ": " << text << '\n' << std::flush;
}

bool ConsoleQuestions::askYesNo(const std::string& text, const std::string& caption)
{
    // Nothing reads input here; the question is printed with the notice and answered false.
    out << caption << ": " << text << '\n' << unansweredQuestion << '\n' << std::flush;
    return false;
}
