#pragma once

#include <ostream>
#include <string>

// Trace lines that several device operations share.

// The banner block around a caught exception; no title line when title is null.
void printExceptionBlock(std::ostream& out, const char* title, const std::string& text);

// Key bytes (login key, host key and the adapter address they are made of) in place of
// their "xx:xx:..." form: the bytes themselves never go into a trace.
std::string maskedBytes(int count);

// The banner block around a failed exchange: the error banner, the title and detail
// lines, and the closing line of asterisks.
void printErrorBlock(std::ostream& out, const std::string& title, const std::string& detail);

// The detail line of an error block that names an unexpected reply code.
std::string replyCodeDetail(unsigned code);

// The error banner on banner, the text on message and a short closing line on banner: the
// trace of a request made while no link is open.
void printNoLinkBlock(std::ostream& banner, std::ostream& message, const char* text);

// The block that ends a device's initialisation.
void printInitializeFinished(std::ostream& out);
