#pragma once

#include "documents/StringAppender.h"
#include "movra/xml/nodewriter.h"

#include "movra/xml/oxmlstream.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The document of polySVG.xml: an SVG picture with grid lines, points and polynomial curves,
// written a step at a time, so that a large picture can go out in pieces while the rest is
// still to be drawn. The first step writes the declaration and the start of `svg`, each
// further one a drawing (a long curve takes several), the last the end of the document.
//
// Parameters: parts separated by "&" (nothing URL-decoded): "W,H" in pixels,
// "xmin,ymin,xmax,ymax", then drawings hline=y, vline=x, point=x,y and polynomial=c0,c1,...,cn
// (lowest power first); other names draw nothing. The step that reaches a bad part throws:
// std::runtime_error "to few parameters", "wrong parameter" or "picture too large", or
// boost::bad_lexical_cast for a number. Drawing the same parameters again writes the same
// bytes.
class SvgPicture {
public:
    // `parameters` must outlive the picture.
    explicit SvgPicture(std::string_view parameters);
    SvgPicture(const SvgPicture&) = delete;
    SvgPicture& operator=(const SvgPicture&) = delete;

    // Writes the next step onto text(); false, writing nothing, once the document is complete.
    bool step();
    // What the steps have written and the caller has not taken; the caller may empty it or
    // swap its content out.
    std::string& text() { return text_; }

private:
    enum class Stage { Head, Drawings, Done };

    // The next part of the parameters; false when none is left.
    bool nextPart(std::string_view& part);
    void head();
    void draw(std::string_view part);
    void line(int x1, int y1, int x2, int y2);
    void startCurve(std::string_view coefficients);
    void continueCurve();

    // Pixel coordinates of values, y growing upwards, and the value at a pixel column.
    int x(double value) const;
    int y(double value) const;
    double column(int i) const;

    std::string_view parameters_;
    std::size_t next_ = 0; // where the next part begins; npos when none is left
    Stage stage_ = Stage::Head;

    int width_ = 0;
    int height_ = 0;
    double xmin_ = 0;
    double ymin_ = 0;
    double xmax_ = 0;
    double ymax_ = 0;

    // The curve being drawn: its coefficients and its next column; what the curves so far
    // have cost.
    std::vector<double> curve_;
    int curve_column_ = 0;
    bool in_curve_ = false;
    long long samples_ = 0;
    long long terms_ = 0;

    std::string text_;
    StringAppender appender_{text_};
    std::ostream stream_{&appender_};
    movra::xml::oxmlstream writer_{stream_, true};
    movra::xml::NodeWriter nodes_{writer_};
};
