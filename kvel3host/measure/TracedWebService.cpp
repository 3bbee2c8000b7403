/*
 * Traces each option given to the service, and its start and stop, on standard output.
 */
#include "TracedWebService.h"

#include "MeasureTrace.h"

#include <iostream>

void TracedWebService::setOption(const std::string& name, const std::string& value)
{
    traceOptionStart(std::cout, name, value);
    traceOptionEnd(std::cout);
}

void TracedWebService::start()
{
    traceServiceStart(std::cout);
}

void TracedWebService::stop()
{
    traceServiceStop(std::cout);
}
