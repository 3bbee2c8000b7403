// recsheet: turns recorded zdat documents into workbooks. Without arguments it opens its
// main window, which needs a display; with arguments it converts the files they name and
// ends, showing no main window (and, without a display, writing progress and messages to
// standard error).
#include "Display.h"
#include "MessageBoxes.h"
#include "TFormMain.h"
#include "TFormProgress.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

const char* const applicationName = "recsheet";
const char* const needsDisplay =
    "recsheet: the converter's window needs a display (DISPLAY or WAYLAND_DISPLAY); "
    "to convert without one, name the files: recsheet INPUT.zdat... OUTPUT";
const char* const noCommandLineYet = "recsheet: converting from the command line is not available in this build";

int run(int argc, char** argv)
{
    const bool commandLine = argc > 1;
    if (commandLine) {
        std::cerr << noCommandLineYet << '\n';
        return 2;
    }
    if (!hasDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
        std::cerr << needsDisplay << '\n';
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(applicationName);
    TFormProgress FormProgress;
    MessageBoxes boxes;
    TFormMain FormMain(FormProgress, boxes, commandLine);
    try {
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
