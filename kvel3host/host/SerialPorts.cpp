/*
 * Lists the serial ports held in one registry key and catches every exception, whether from the
 * listing or from visit.
 */
#include "SerialPorts.h"

#include "ConfigLocation.h"
#include "HostTrace.h"

#include "movra/config/registry_key.h"
#include "movra/logging/event_front.h"

#include <exception>
#include <iostream>

void forEachSerialPort(const std::function<void(const std::string& name, const std::string& port)>& visit)
{
    try {
        const movra::config::RegistryKey key(serialPortKeyPath, true);
        for (const std::string& name : key.valueNames())
            visit(name, key.getValue(name));
    } catch (const std::exception& e) {
        // The trace goes to standard output, the same stream the listed ports use, so the failure
        // appears right after them.
        traceListingFailure(std::cout, e.what());
        movra::logging::logError(e);
    }
}
