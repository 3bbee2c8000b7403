/*
 * Turns command-line arguments into one conversion. With a single argument, that argument is the
 * input and the callback chooses the output. With more, the last argument is the output. A failure
 * prints the converter's failure text on the error stream.
 */
#include "CommandLine.h"

std::string proposedOutputName(const std::string& input, const std::string& folder)
{
    const std::size_t slash = input.find_last_of("/\\");
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    // For example, "C:\data\run.1.zdat" with folder "out" becomes "run.1.zdat" after the last
    // separator, then "run.1" once the last dot is cut, giving "out/run.1.xls".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return folder + "/" + name + ".xls";
}

int commandLineConvert(Converter& converter, const std::vector<std::string>& arguments,
                       const std::function<std::optional<std::string>(const std::string&)>& chooseOutput,
                       std::ostream& errors)
{
    std::vector<std::string> inputs;
    std::string output;
    if (arguments.size() == 1) {
        const std::optional<std::string> chosen = chooseOutput(arguments.front());
        if (!chosen)
            return 0;
        inputs = arguments;
        output = *chosen;
    } else {
        inputs.assign(arguments.begin(), arguments.end() - 1);
        output = arguments.back();
    }
    if (converter.convertFiles(inputs, output))
        return 0;
    errors << "recsheet: " << converter.failure << '\n' << std::flush;
    return 1;
}
