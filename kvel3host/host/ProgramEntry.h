#pragma once

// The program: runs the server as a console program when a console switch is given, else as
// a service of the service manager. Ends the process with exit and never returns.
[[noreturn]] void runProgram(int argc, char** argv);
