#pragma once

#include <cstdint>

// The signals that control the server (SIGINT, SIGQUIT, SIGHUP, SIGTERM) are taken by one
// watcher thread and passed on as control codes. No handler runs in signal context.
//
// With a service control handler registered, SIGTERM is the stop control and SIGHUP the
// interrogate control. Otherwise, and for SIGINT and SIGQUIT always, a signal is the console
// event Ctrl+C (SIGINT), Ctrl+Break (SIGQUIT), close (SIGHUP) or shutdown (SIGTERM) for the
// console control handler. A signal that finds no handler is dropped.

using ServiceCtrlHandler = void (*)(std::uint32_t control);
using ConsoleCtrlHandler = bool (*)(std::uint32_t event);

// Blocks the control signals in the calling thread and in every thread it starts from now on,
// so that they stay pending until the watcher takes them. Call first in main, before any
// thread exists.
void blockControlSignals();

// Install a handler and start the watcher if it does not run yet (it is stopped at process
// exit). Installing again replaces the handler. Throw std::system_error when the watcher
// cannot be started.
void registerServiceCtrlHandler(ServiceCtrlHandler handler);
void addConsoleCtrlHandler(ConsoleCtrlHandler handler);
