// The documents of the tool service: the fit and the picture.
#include "ToolService.h"

#include "NodeWriter.h"
#include "ParameterParts.h"

#include "movra/math/polyfit.h"

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <utility>

namespace {

const char* const tooFewParameters = "to few parameters";
const char* const wrongParameter = "wrong parameter";
const char* const pictureTooLarge = "picture too large";

const char* const svgNamespace = "http://www.w3.org/2000/svg";
const char* const gridStyle = "stroke:lightgrey;stroke-width:1px;fill:none;";
const char* const pointStyle = "stroke:black;stroke-width:1px;fill:black;";
const char* const curveStyle = "stroke:red;stroke-width:1px;fill:none;";
const int pointRadius = 2;

// What one picture may cost, so that a request cannot make the server allocate or compute
// without bound: the pixels of a side, the curve samples of all polynomials, and the
// multiply-adds that evaluating them takes.
const int maxPictureSide = 16384;
const long long maxCurveSamples = 1LL << 20;
const long long maxCurveTerms = 1LL << 24;

// A whole text as a number, as boost::lexical_cast takes it (an optional sign, no blanks,
// nothing behind), but without its stream machinery: pictures carry thousands of numbers.
template <typename Number>
Number wholeNumber(const char* begin, const char* end)
{
    if (end - begin > 1 && *begin == '+' && begin[1] != '-' && begin[1] != '+')
        ++begin;
    Number value{};
    const std::from_chars_result result = std::from_chars(begin, end, value);
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        throw boost::bad_lexical_cast(typeid(std::string), typeid(Number));
    return value;
}

template <typename Number>
std::vector<Number> splitConverted(const std::string& text)
{
    std::vector<Number> numbers;
    const char* begin = text.data();
    const char* const end = begin + text.size();
    for (;;) {
        const char* comma = std::find(begin, end, ',');
        numbers.push_back(wholeNumber<Number>(begin, comma));
        if (comma == end)
            return numbers;
        begin = comma + 1;
    }
}

// "%.17g": enough digits to give back the same double.
std::string exactText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Pixel coordinates are truncated toward zero; what lies beyond an int is pinned to its
// ends, and a NaN (a curve that overflowed) to 0, since converting either would be undefined.
int toPixel(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The mapping of a range of values onto a picture of W x H pixels, y growing upwards.
class Frame {
public:
    Frame(const std::vector<int>& size, const std::vector<double>& range)
    {
        if (size.size() < 2 || range.size() < 4)
            throw std::runtime_error(wrongParameter);
        width = size[0];
        height = size[1];
        xmin = range[0];
        ymin = range[1];
        xmax = range[2];
        ymax = range[3];
        if (width > maxPictureSide || height > maxPictureSide)
            throw std::runtime_error(pictureTooLarge);
        // An empty range would divide by zero.
        if (xmax == xmin || ymax == ymin)
            throw std::runtime_error(wrongParameter);
    }

    int x(double value) const { return toPixel(((value - xmin) * width) / (xmax - xmin)); }
    int y(double value) const { return toPixel(height - ((value - ymin) / (ymax - ymin)) * height); }
    // The value at pixel column i.
    double column(int i) const { return ((xmax - xmin) * i) / width + xmin; }

    int width;
    int height;
    double xmin;
    double ymin;
    double xmax;
    double ymax;
};

double horner(const std::vector<double>& coefficients, double x)
{
    double p = coefficients.back();
    for (std::size_t k = coefficients.size() - 1; k-- > 0;)
        p = p * x + coefficients[k];
    return p;
}

// The drawings of a picture, written as they come, within the picture's budget.
class Painter {
public:
    Painter(NodeWriter& out, const Frame& frame) : out_(out), frame_(frame) {}

    void draw(const std::string& name, const std::string& value)
    {
        if (name == "hline") {
            const int y = frame_.y(wholeNumber<double>(value.data(), value.data() + value.size()));
            line(0, y, frame_.width, y);
        } else if (name == "vline") {
            const int x = frame_.x(wholeNumber<double>(value.data(), value.data() + value.size()));
            line(x, 0, x, frame_.height);
        } else if (name == "point") {
            const std::vector<double> point = ToolService::splitNumbers(value);
            if (point.size() < 2)
                throw std::runtime_error(wrongParameter);
            out_.start("circle")
                .attribute("cx", frame_.x(point[0]))
                .attribute("cy", frame_.y(point[1]))
                .attribute("r", pointRadius)
                .attribute("style", pointStyle)
                .end();
        } else if (name == "polynomial") {
            curve(ToolService::splitNumbers(value));
        }
        // Any other name draws nothing.
    }

private:
    void line(int x1, int y1, int x2, int y2)
    {
        out_.start("line")
            .attribute("x1", x1)
            .attribute("y1", y1)
            .attribute("x2", x2)
            .attribute("y2", y2)
            .attribute("style", gridStyle)
            .end();
    }

    void curve(const std::vector<double>& coefficients)
    {
        const long long columns = frame_.width > 0 ? frame_.width : 0;
        samples_ += columns;
        terms_ += columns * static_cast<long long>(coefficients.size());
        if (samples_ > maxCurveSamples || terms_ > maxCurveTerms)
            throw std::runtime_error(pictureTooLarge);
        std::string points;
        points.reserve(static_cast<std::size_t>(columns) * 12);
        for (int i = 0; i < columns; ++i) {
            if (i != 0)
                points += ' ';
            points += std::to_string(i);
            points += ',';
            points += std::to_string(frame_.y(horner(coefficients, frame_.column(i))));
        }
        out_.start("polyline").attribute("points", points).attribute("style", curveStyle).end();
    }

    NodeWriter& out_;
    const Frame& frame_;
    long long samples_ = 0;
    long long terms_ = 0;
};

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
    const int degree = wholeNumber<int>(parts[0].data(), parts[0].data() + parts[0].size());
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
    NodeWriter(out).start("polyfit").attribute("order", degree).text(text).end();
}

void ToolService::polySvg(movra::xml::oxmlbasestream& out, const Parts& parts)
{
    if (parts.size() < 2)
        throw std::runtime_error(tooFewParameters);
    const Frame frame(splitValues(parts[0]), splitNumbers(parts[1]));
    NodeWriter writer(out);
    writer.start("svg")
        .attribute("width", frame.width)
        .attribute("height", frame.height)
        .attribute("xmlns", svgNamespace);
    Painter painter(writer, frame);
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const std::vector<std::string> pieces = splitKeepingEmpty(parts[i], '=');
        if (pieces.size() != 2)
            throw std::runtime_error(wrongParameter);
        painter.draw(pieces[0], pieces[1]);
    }
    writer.end();
}
