#pragma once

// True for an argument that asks for the console program: it begins with "-c" in either case
// (-c, -C, -console, -cx), or is exactly "-q", "--help" or "-n".
bool isConsoleSwitch(const char* argument);

// True when one of the arguments after the program path is a console switch. Looks at argv up
// to argc entries or the first null pointer, whichever comes first.
bool hasConsoleSwitch(int argc, char** argv);
