#pragma once

#include "StringAppender.h"

#include "movra/xml/oxmlstream.h"

#include <ostream>
#include <string>

// A writer in compact layout over a string, with no buffer between them: what the writer
// has written is at the end of `text` when the call returns, so bytes that the writer would
// write may be appended to `text` directly, in their place among the writer's.
class CompactText {
public:
    CompactText() : appender(text), stream(&appender), writer(stream, true) {}
    CompactText(const CompactText&) = delete;
    CompactText& operator=(const CompactText&) = delete;

    std::string text;

private:
    StringAppender appender;
    std::ostream stream;

public:
    movra::xml::oxmlstream writer;
};
