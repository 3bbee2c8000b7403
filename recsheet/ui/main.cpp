// recsheet: turns recorded zdat documents into workbooks. Without arguments it opens its
// main window, which needs a display. With arguments it converts the files they name and
// ends, showing no main window; without a display it writes progress and messages to
// standard error, and a question that nobody can answer takes the answer No.
#include "MessageBoxes.h"
#include "QtText.h"
#include "recsheet/core/CommandLine.h"
#include "recsheet/core/Console.h"
#include "recsheet/core/Display.h"
#include "recsheet/core/ExitStatus.h"
#include "recsheet/core/SignalCleanup.h"
#include "TFormMain.h"
#include "TFormProgress.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const applicationName = "recsheet";
const char* const needsOutputName = "recsheet: without a display there is no dialog to choose the output file in; "
                                    "name it after the inputs: recsheet INPUT.zdat... OUTPUT";
// A moment for the desktop to settle before the progress dialog of a command-line run comes up.
constexpr unsigned long startPause = 500;
const char* const needsDisplay = "recsheet: the converter's window needs a display (DISPLAY or WAYLAND_DISPLAY); "
                                 "to convert without one, name the files: recsheet INPUT.zdat... OUTPUT";

int runWithoutDisplay(const std::vector<std::string>& arguments)
{
    ConsoleLog log(std::cerr);
    ConsoleProgress progress(std::cerr);
    ConsoleQuestions questions(std::cerr);
    Converter converter(log, progress, questions, true);
    if (arguments.size() == 1) {
        std::cerr << needsOutputName << '\n';
        return 2;
    }
    return commandLineConvert(
        converter, arguments, [](const std::string&) { return std::optional<std::string>(); }, std::cerr);
}

int run(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool commandLine = !arguments.empty();
    if (!hasDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
        if (commandLine)
            return runWithoutDisplay(arguments);
        std::cerr << needsDisplay << '\n';
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(applicationName);
    TFormProgress FormProgress;
    MessageBoxes boxes;
    TFormMain FormMain(FormProgress, boxes, commandLine);
    return statusOfRun(
        [&] {
            if (commandLine) {
                QThread::msleep(startPause);
                return commandLineConvert(
                    FormMain.converter, arguments,
                    [&](const std::string& input) { return FormMain.chooseOutput(input); }, std::cerr);
            }
            FormMain.show();
            return QApplication::exec();
        },
        [](const std::string& reason) { QMessageBox::critical(nullptr, applicationName, toQt(reason)); });
}

} // namespace

int main(int argc, char** argv)
{
    // An output file that meets the process's file-size limit fails its write, which is
    // reported and takes its temporary file away, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    removeOutputOnEndingSignals();
    return statusOfRun([&] { return run(argc, argv); },
                       [](const std::string& reason) { std::cerr << applicationName << ": " << reason << '\n'; });
}
