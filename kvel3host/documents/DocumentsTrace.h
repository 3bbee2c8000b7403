#pragma once

#include <ostream>
#include <string>

// Trace lines of the measurement documents, each written whole and flushed.

// "NAME WHAT": an entry of a folder (a file, a measurement folder) that could not be taken
// into a size or a listing; the entry is passed over.
void traceEntryFailed(std::ostream& out, const std::string& name, const char* what);

// "NAME unknown exception": the same for a failure that is no std::exception.
void traceEntryFailedUnknown(std::ostream& out, const std::string& name);
