/*
 * Joins an entry's name with its error text, or a fixed phrase, and hands the line to traceLine.
 */
#include "DocumentsTrace.h"

#include "movra/logging/trace_line.h"

using movra::logging::traceLine;

void traceEntryFailed(std::ostream& out, const std::string& name, const char* what)
{
    traceLine(out, name + ' ' + what);
}

void traceEntryFailedUnknown(std::ostream& out, const std::string& name)
{
    traceLine(out, name + " unknown exception");
}
