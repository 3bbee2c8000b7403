#include "DocumentsTrace.h"

void traceEntryFailed(std::ostream& out, const std::string& name, const char* what)
{
    out << name << ' ' << what << std::endl;
}

void traceEntryFailedUnknown(std::ostream& out, const std::string& name)
{
    out << name << " unknown exception" << std::endl;
}
