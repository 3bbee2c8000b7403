/*
 * Decides from argv whether the console program is wanted, stopping at argc or a null entry.
 */
#include "CommandLine.h"

#include <cctype>
#include <cstring>

bool isConsoleSwitch(const char* argument)
{
    // argument[1] is read only after argument[0] is '-', so it is at worst the terminator.
    if (argument[0] == '-' && std::tolower(static_cast<unsigned char>(argument[1])) == 'c')
        return true;
    return std::strcmp(argument, "-q") == 0 || std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-n") == 0;
}

bool hasConsoleSwitch(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (isConsoleSwitch(argv[i]))
            return true;
    }
    return false;
}
