#pragma once

#include "Converter.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The output proposed for a single input: its name without folders, with ".xls" for its
// extension, in folder.
std::string proposedOutputName(const std::string& input, const std::string& folder);

// The conversion of a command line. One argument is the input, and chooseOutput is asked
// for the output (nothing: the user cancelled, and nothing is converted); with several, the
// last is the output and the others are the inputs, in their order. Returns the program's
// exit status: 0 when the output was written or the choice cancelled, 1 when the conversion
// failed, which is then said on errors.
int commandLineConvert(Converter& converter, const std::vector<std::string>& arguments,
                       const std::function<std::optional<std::string>(const std::string&)>& chooseOutput,
                       std::ostream& errors);
