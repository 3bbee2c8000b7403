#include "SvgPicture.h"

#include "ToolNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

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

// The samples of a curve written in one step: some eighteen kilobytes of text at most.
const int curveColumnsAStep = 1024;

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

double horner(const std::vector<double>& coefficients, double x)
{
    double p = coefficients.back();
    for (std::size_t k = coefficients.size() - 1; k-- > 0;)
        p = p * x + coefficients[k];
    return p;
}

void appendNumber(std::string& text, int value)
{
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

} // namespace

SvgPicture::SvgPicture(std::string_view parameters) : parameters_(parameters)
{
    // An empty parameter text has no parts at all.
    if (parameters_.empty())
        next_ = std::string_view::npos;
}

bool SvgPicture::step()
{
    switch (stage_) {
    case Stage::Head:
        head();
        stage_ = Stage::Drawings;
        return true;
    case Stage::Drawings: {
        if (in_curve_) {
            continueCurve();
            return true;
        }
        std::string_view part;
        if (nextPart(part)) {
            draw(part);
            return true;
        }
        nodes_.end();
        writer_.writeEndDocument();
        stage_ = Stage::Done;
        return true;
    }
    case Stage::Done: break;
    }
    return false;
}

bool SvgPicture::nextPart(std::string_view& part)
{
    if (next_ == std::string_view::npos)
        return false;
    const std::size_t separator = parameters_.find('&', next_);
    part = parameters_.substr(next_, separator == std::string_view::npos ? separator : separator - next_);
    next_ = separator == std::string_view::npos ? separator : separator + 1;
    return true;
}

void SvgPicture::head()
{
    std::string_view size;
    std::string_view range;
    if (!nextPart(size) || !nextPart(range))
        throw std::runtime_error(tooFewParameters);
    const std::vector<int> pixels = splitConverted<int>(size);
    const std::vector<double> values = splitConverted<double>(range);
    // Further values are not used.
    if (pixels.size() < 2 || values.size() < 4)
        throw std::runtime_error(wrongParameter);
    width_ = pixels[0];
    height_ = pixels[1];
    xmin_ = values[0];
    ymin_ = values[1];
    xmax_ = values[2];
    ymax_ = values[3];
    if (width_ > maxPictureSide || height_ > maxPictureSide)
        throw std::runtime_error(pictureTooLarge);
    // An empty range would divide by zero.
    if (xmax_ == xmin_ || ymax_ == ymin_)
        throw std::runtime_error(wrongParameter);

    movra::xml::document declaration;
    writer_.writeDeclaration(declaration);
    nodes_.start("svg").attribute("width", width_).attribute("height", height_).attribute("xmlns", svgNamespace);
}

int SvgPicture::x(double value) const
{
    return toPixel(((value - xmin_) * width_) / (xmax_ - xmin_));
}

int SvgPicture::y(double value) const
{
    return toPixel(height_ - ((value - ymin_) / (ymax_ - ymin_)) * height_);
}

double SvgPicture::column(int i) const
{
    return ((xmax_ - xmin_) * i) / width_ + xmin_;
}

void SvgPicture::draw(std::string_view part)
{
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos || part.find('=', equals + 1) != std::string_view::npos)
        throw std::runtime_error(wrongParameter);
    const std::string_view name = part.substr(0, equals);
    const std::string_view value = part.substr(equals + 1);
    if (name == "hline") {
        const int at = y(wholeNumber<double>(value));
        line(0, at, width_, at);
    } else if (name == "vline") {
        const int at = x(wholeNumber<double>(value));
        line(at, 0, at, height_);
    } else if (name == "point") {
        const std::vector<double> point = splitConverted<double>(value);
        if (point.size() < 2)
            throw std::runtime_error(wrongParameter);
        nodes_.start("circle")
            .attribute("cx", x(point[0]))
            .attribute("cy", y(point[1]))
            .attribute("r", pointRadius)
            .attribute("style", pointStyle)
            .end();
    } else if (name == "polynomial") {
        startCurve(value);
    }
    // Any other name draws nothing.
}

void SvgPicture::line(int x1, int y1, int x2, int y2)
{
    nodes_.start("line")
        .attribute("x1", x1)
        .attribute("y1", y1)
        .attribute("x2", x2)
        .attribute("y2", y2)
        .attribute("style", gridStyle)
        .end();
}

void SvgPicture::startCurve(std::string_view coefficients)
{
    curve_ = splitConverted<double>(coefficients);
    const long long columns = std::max(width_, 0);
    samples_ += columns;
    terms_ += columns * static_cast<long long>(curve_.size());
    if (samples_ > maxCurveSamples || terms_ > maxCurveTerms)
        throw std::runtime_error(pictureTooLarge);
    nodes_.start("polyline");
    // The samples go straight onto the text, a step at a time, in the form in which the writer
    // writes an attribute: they hold nothing it would escape.
    text_ += " points=\"";
    curve_column_ = 0;
    in_curve_ = true;
    continueCurve();
}

void SvgPicture::continueCurve()
{
    const int end = std::min(width_, curve_column_ + curveColumnsAStep);
    for (int i = curve_column_; i < end; ++i) {
        if (i != 0)
            text_ += ' ';
        appendNumber(text_, i);
        text_ += ',';
        appendNumber(text_, y(horner(curve_, column(i))));
    }
    curve_column_ = std::max(end, 0);
    if (curve_column_ < width_)
        return;
    text_ += '"';
    nodes_.attribute("style", curveStyle).end();
    in_curve_ = false;
}
