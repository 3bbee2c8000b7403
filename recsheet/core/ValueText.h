#pragma once

#include <string>
#include <string_view>

// True for the texts that stand for a float value that is not a number or infinite:
// "NaN.", "-Inf." and "+Inf." as a Windows server writes them, and "nan", "-nan", "inf"
// and "-inf" as a server on Linux does. Such values are shown as invalid, not as numbers.
bool isInvalidFloatText(std::string_view text);

// A document written on Windows leaves a carriage return before each line break; the XML
// reader folds the line feed into a blank but keeps the return. Drops every return that
// stands at either end of text or next to a blank, so that such a text reads as it does
// in a document with bare line feeds.
void dropLineBreakReturns(std::string& text);
