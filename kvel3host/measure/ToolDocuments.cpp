// The fit document of the tool service, and its number lists.
#include "ToolService.h"

#include "movra/xml/nodewriter.h"
#include "ToolNumbers.h"

#include "movra/math/polyfit.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

const char* const tooFewParameters = "to few parameters";
const char* const wrongParameter = "wrong parameter";

// "%.17g": enough digits to give back the same double.
std::string exactText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

std::vector<int> ToolService::splitValues(const std::string& text)
{
    return splitConverted<int>(text);
}

std::vector<double> ToolService::splitNumbers(const std::string& text)
{
    return splitConverted<double>(text);
}

void ToolService::polyfit(movra::xml::oxmlbasestream& out, const Parts& parts)
{
    if (parts.size() < 3)
        throw std::runtime_error(tooFewParameters);
    const int degree = wholeNumber<int>(parts[0]);
    std::vector<std::pair<double, double>> points;
    std::vector<double> sigmas;
    points.reserve(parts.size() - 1);
    sigmas.reserve(parts.size() - 1);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Counted before converted: a point of the wrong size is a wrong parameter whatever it
        // holds.
        const auto pieces = std::count(parts[i].begin(), parts[i].end(), ',') + 1;
        if (pieces != 2 && pieces != 3)
            throw std::runtime_error(wrongParameter);
        const std::vector<double> numbers = splitNumbers(parts[i]);
        points.emplace_back(numbers[0], numbers[1]);
        sigmas.push_back(numbers.size() == 3 ? numbers[2] : 1.0);
    }
    // Degrees outside what the fit can take throw std::invalid_argument from here.
    const std::vector<double> coefficients = movra::math::polyfit(degree, points, sigmas);

    std::string text;
    for (double coefficient : coefficients) {
        if (!text.empty())
            text += ' ';
        text += exactText(coefficient);
    }
    movra::xml::NodeWriter(out).start("polyfit").attribute("order", degree).text(text).end();
}
