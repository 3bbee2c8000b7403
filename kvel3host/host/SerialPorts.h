#pragma once

#include <functional>
#include <string>

// Calls visit with each serial port of the machine (its name and its device), as the registry
// key serialPortKeyPath lists them. A listing that fails, or a visit that throws, ends the
// listing with "**** EXCEPTION: <text>" on standard output and the failure in the event log;
// the ports visited before stay visited. Never throws.
void forEachSerialPort(const std::function<void(const std::string& name, const std::string& port)>& visit);
