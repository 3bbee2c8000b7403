#include "TracedWebService.h"

#include <iostream>

void traceLine(std::ostream& out, const std::string& line)
{
    out << line + "\n" << std::flush;
}

void traceBrokenResponse(std::ostream& out)
{
    traceLine(out, "******** ERROR");
}

void TracedWebService::setOption(const std::string& name, const std::string& value)
{
    traceLine(std::cout, "*** setOption(\"" + name + "\", \"" + value + "\") - START");
    traceLine(std::cout, "*** setOption() - END");
}

void TracedWebService::start()
{
    traceLine(std::cout, "*** START");
}

void TracedWebService::stop()
{
    traceLine(std::cout, "*** STOP");
}
