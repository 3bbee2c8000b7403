/*
 * Hands the command line to runProgram; main itself returns 0.
 */
#include "host/ProgramEntry.h"

int main(int argc, char** argv)
{
    runProgram(argc, argv);
}
