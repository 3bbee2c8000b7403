// recsheet: turns recorded zdat documents into workbooks. Without arguments it opens its
// main window, which needs a display. With arguments it converts the files they name and
// ends, showing no main window; without a display it writes progress and messages to
// standard error, and a question that nobody can answer takes the answer No.
#include "CommandLine.h"
#include "Console.h"
#include "Display.h"
#include "MessageBoxes.h"
#include "TFormMain.h"
#include "TFormProgress.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const applicationName = "recsheet";
const char* const needsDisplay =
    "recsheet: the converter's window needs a display (DISPLAY or WAYLAND_DISPLAY); "
    "to convert without one, name the files: recsheet INPUT.zdat... OUTPUT";

int runWithoutDisplay(const std::vector<std::string>& arguments)
{
    ConsoleLog log(std::cerr);
    ConsoleProgress progress(std::cerr);
    ConsoleQuestions questions(std::cerr);
    Converter converter(log, progress, questions, true);
    return commandLineConvert(converter, arguments);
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
    try {
        if (commandLine)
            return commandLineConvert(FormMain.converter, arguments);
        FormMain.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, applicationName, e.what());
        return 0;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << applicationName << ": " << e.what() << '\n';
        return 0;
    }
}
