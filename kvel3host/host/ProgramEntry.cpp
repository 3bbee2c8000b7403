#include "ProgramEntry.h"

#include "CommandLine.h"
#include "ControlSignals.h"
#include "RunServer.h"
#include "ServiceShell.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <syslog.h>

namespace {

// Where there is nobody to click a message box away, the message goes to the system log.
void showMessageBox(const char* caption, const std::string& text)
{
    syslog(LOG_USER | LOG_ERR, "%s: %s", caption, text.c_str());
}

} // namespace

void runProgram(int argc, char** argv)
{
    // Before any thread exists, so that every thread inherits the blocked control signals.
    blockControlSignals();
    // A file-size limit must fail the one write that crosses it (EFBIG), which the recorder
    // survives, instead of killing the whole server.
    std::signal(SIGXFSZ, SIG_IGN);

    ProgramState& state = programState();
    state.argc = argc;
    state.argv = argv;

    if (hasConsoleSwitch(argc, argv)) {
        state.consoleMode = true;
        std::exit(runServer(argc, argv));
    }

    const ServiceTableEntry serviceTable[] = {{serviceName, serviceMain}, {nullptr, nullptr}};
    int rc = 0;
    if (startServiceCtrlDispatcher(serviceTable, rc))
        std::exit(state.exitCode);

    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    const std::string text = std::string(program) + ": unable to start as service, rc: " + std::to_string(rc);
    showMessageBox("ERROR", text);
    std::fprintf(stderr, "%s\n\n", text.c_str());
    std::exit(rc);
}
