#pragma once

#include <functional>
#include <string>

// The exit status of a program whose failures all end in a status other than 0, also those
// that nobody caught on their way.
constexpr int failedStatus = 1;

// Runs body and gives its status. An exception that leaves body gives failedStatus and is
// handed to report: its what(), the text of a converter's error text (a std::string), or
// unknownFailure for anything else.
int statusOfRun(const std::function<int()>& body, const std::function<void(const std::string&)>& report);

extern const char* const unknownFailure;
