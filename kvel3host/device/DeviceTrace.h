#pragma once

#include <ostream>
#include <string>

// Trace lines that several device operations share.

// The banner block around a caught exception; no title line when title is null.
void printExceptionBlock(std::ostream& out, const char* title, const std::string& text);

// Key bytes (login key, host key and the adapter address they are made of) in place of
// their "xx:xx:..." form: the bytes themselves never go into a trace.
std::string maskedBytes(int count);
