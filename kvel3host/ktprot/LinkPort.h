#pragma once

#include <cstdint>
#include <memory>

namespace movra {
namespace io {
class serialInterface;
}
} // namespace movra

// What the link needs of a serial line, with the meaning of serialInterface's operations
// of the same names. The link normally runs on a serialInterface (SerialLinkPort); tests
// and the fuzzer put a line of their own under it.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    virtual int send(const std::uint8_t* data, std::uint32_t length) = 0;
    virtual int receive(std::uint8_t* buffer, std::uint32_t capacity, int& timeoutMs, int minimum) = 0;
    virtual void purge(bool receiveSide, bool transmitSide) = 0;
    virtual void drain() = 0;
};

// A serialInterface as the link's line; owns the port.
class SerialLinkPort : public LinkPort {
public:
    explicit SerialLinkPort(movra::io::serialInterface* port);
    ~SerialLinkPort() override;

    int send(const std::uint8_t* data, std::uint32_t length) override;
    int receive(std::uint8_t* buffer, std::uint32_t capacity, int& timeoutMs, int minimum) override;
    void purge(bool receiveSide, bool transmitSide) override;
    void drain() override;

private:
    std::unique_ptr<movra::io::serialInterface> port_;
};
