/*
 * Adapts an owned serialInterface to LinkPort: each operation forwards its arguments unchanged and
 * returns the port's own result; timeoutMs is passed on by reference.
 */
#include "LinkPort.h"

#include "movra/io/serialinterface.h"

SerialLinkPort::SerialLinkPort(movra::io::serialInterface* port) : port_(port) {}

// Defaulted here, where serialInterface is a complete type, so the unique_ptr can delete the port.
SerialLinkPort::~SerialLinkPort() = default;

int SerialLinkPort::send(const std::uint8_t* data, std::uint32_t length)
{
    return port_->send(data, length);
}

int SerialLinkPort::receive(std::uint8_t* buffer, std::uint32_t capacity, int& timeoutMs, int minimum)
{
    return port_->receive(buffer, capacity, timeoutMs, minimum);
}

void SerialLinkPort::purge(bool receiveSide, bool transmitSide)
{
    port_->purge(receiveSide, transmitSide);
}

void SerialLinkPort::drain()
{
    port_->drain();
}
