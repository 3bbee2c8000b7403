// Input: a mode byte, then reads, each a header byte and its bytes. Header: low six bits
// the length less one (times 64 with bit 6, so that frames can outgrow the buffer),
// bit 7 the read uses up the time left; 0x7F is a failed read.

#include "tests/support/ScriptedPort.h"

#include "ktprot/Protocol.h"
#include "movra/exception/io_error.h"
#include "tools/emulator/Frames.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkReceived(const Protocol& link)
{
    require(link.receivedLength() >= 0 && link.receivedLength() <= Protocol::bufferSize);
}

} // namespace

// The link's trace lines would cost more than the link itself.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::cerr.rdbuf(nullptr);
    std::clog.rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    auto scripted = std::make_unique<ScriptedPort>();
    ScriptedPort* port = scripted.get();
    auto link = std::make_unique<Protocol>(std::move(scripted));

    const std::uint8_t mode = data[0];
    for (std::size_t i = 1; i < size;) {
        const std::uint8_t header = data[i++];
        if (header == 0x7F) {
            port->failure();
            continue;
        }
        std::size_t length = static_cast<std::size_t>(header & 0x3F) * ((header & 0x40) ? 64 : 1) + 1;
        length = std::min(length, size - i);
        port->bytes(ScriptedPort::Bytes(data + i, data + i + length), (header & 0x80) != 0);
        i += length;
    }

    if (mode & 1) {
        // An exchange first: its replies come from the same script.
        try {
            link->beginFrame();
            link->putByte(0x40);
            link->putByte(mode);
            link->endFrame();
            const int result = link->doTxRx(10, (mode >> 1) & 3);
            require(result == 0 || result == 100 || result == 101 || result == 102 || result == 103);
            if (result == 0) {
                require(link->receivedFrame()[1] == link->sequence());
                require(link->replyPayloadLength() >= 0);
            }
        } catch (const movra::exception::io_error&) {
            link->clearErrors();
        }
        checkReceived(*link);
    }

    for (int guard = 0; guard < 100000 && !port->reads.empty(); ++guard) {
        try {
            const int received = link->receiveFrame(10);
            checkReceived(*link);
            require(received == 0 || received == 101 || received == 102);
            if (received != 0)
                continue;
            const int checked = link->check_frame();
            require(checked == 0 || checked == 101 || checked == 103 || checked == 104);
            if (checked == 0) {
                require(link->receivedLength() >= 5);
                require(kvel3emu::crc16(link->receivedFrame(), static_cast<std::size_t>(link->receivedLength())) == 0);
                require(link->errorCount() == 0);
            }
        } catch (const movra::exception::io_error&) {
            link->clearErrors();
        }
    }
    return 0;
}
