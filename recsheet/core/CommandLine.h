#ifndef RECSHEET_COMMANDLINE_H
#define RECSHEET_COMMANDLINE_H

#include "Converter.h"

#include <string>
#include <vector>

// The conversion of a run started with arguments: the inputs, then the output file (a single
// argument is an input whose output the user is asked for). The converter was made for the
// command line, with the displays the run has (windows, or standard error without a
// display). Returns the program's exit status.
int commandLineConvert(Converter& converter, const std::vector<std::string>& arguments);

#endif
