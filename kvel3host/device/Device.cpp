// The connection life of a Device: port, wake-up, link commands, read-out and decoding.

#include "Device.h"

#include "DeviceTrace.h"
#include "tree/ConfigurationDecoder.h"

#include "ktprot/LinkCommands.h"
#include "ktprot/Protocol.h"
#include "movra/exception/io_error.h"
#include "movra/io/hexdump.h"
#include "movra/io/macaddress.h"
#include "movra/io/serialinterface.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>

namespace {

using Lock = boost::recursive_mutex::scoped_lock;

// Number of 'x' bytes in the wake-up burst that connect sends before it switches to the working
// line.
constexpr int wakeUpLength = 84;
// The diagnostic read covers bank 0 from address 0.
constexpr unsigned diagnosticLength = 64;
// Failed part reads that readTable allows over a whole table, not per part; the count is never
// reset after a part succeeds.
constexpr int tableFailures = 10;
// Part numbers travel as one byte.
constexpr int maxTableParts = 256;

// One attempt of the frame in the transmit buffer, without retries; failures are traced
// as the operation's.
int exchangeOnce(Protocol& link, LinkOperation operation)
{
    // Each stage returns on its first failure, so an unsent frame is never waited on; callers
    // treat any nonzero result as failure and pass it on.
    if (link.transmit() != Protocol::success) {
        traceAttemptNotSent(std::cerr, operation);
        return Protocol::txError;
    }
    if (link.receiveFrame(100) != Protocol::success) {
        traceAttemptUnanswered(std::cerr, operation);
        return Protocol::rxError;
    }
    if (link.check_frame() != Protocol::success) {
        traceAttemptReplyRejected(std::cerr, operation);
        return Protocol::rxError;
    }
    return Protocol::success;
}

} // namespace

const char* const Device::hostVersion = "1.4.2.1653";
const char* const Device::hostDate = "2011-02-01";

// generation_ starts at 0 and is bumped by connect, forgetTables and decodeStructure, so a holder
// of an earlier value can tell that the link or the tables have changed since.
Device::Device() : itemCounter(0), loggedIn(false), generation_(0), logger(this) {}

Device::~Device()
{
    traceDeviceDestroyed(std::cout);
    // `logger` is the last member, so it is destroyed first: it ends the recording and
    // waits for its thread; the link, tree, tables and banks go after it.
}

// Only drops any open link and records the port; nothing is opened until connect() or
// ensureConnected runs.
void Device::connect(const std::string& port)
{
    Lock lock(mutex);
    // disconnect takes the same recursive mutex again, which the lock already held here allows.
    disconnect();
    portName = port;
    tracePortSet(std::cout, port);
}

// With no port set, it returns right after disconnecting and leaves the device without a link.
void Device::connect()
{
    Lock lock(mutex);
    disconnect();
    if (portName.empty())
        return;
    traceConnecting(std::cout);
    try {
        // Kept in a unique_ptr until the Protocol takes it, so an io_error during the wake-up
        // frees the port.
        std::unique_ptr<movra::io::serialInterface> port(movra::io::serialInterface::createByName(portName));
        traceSerialOpened(std::cout);

        // Wake-up: a burst of "x" at 300 baud with odd parity, then the working line.
        port->applyCommState();
        port->purge(true, true);
        port->setBaudRate(300);
        port->setParity(movra::io::serialInterface::oddParity);
        const std::vector<std::uint8_t> burst(wakeUpLength, 'x');
        port->send(burst.data(), static_cast<std::uint32_t>(burst.size()));
        // drain lets the burst leave before the rate and parity change, and the purges around it
        // drop whatever arrived meanwhile.
        port->drain();
        port->purge(true, true);
        port->setBaudRate(38400);
        port->setParity(movra::io::serialInterface::noParity);
        port->purge(true, true);
        port->setRtsToggle();

        // The Protocol takes ownership of the port here, and generation_ is bumped because a new
        // link exists.
        link = std::make_unique<Protocol>(port.release());
        ++generation_;
        // A failed ping does not stop the connect; only an io_error inside it drops the link,
        // after which initialize finds no link and returns early.
        ping(16);

        traceConnectInitializing(std::cout);
        initialize();
        traceInitialUpdates(std::cout);
        handleUpdateRequests();
        traceConnectFinished(std::cout);
    } catch (const movra::exception::io_error& e) {
        traceConnectFailed(std::cout, e.what());
        disconnect();
    }
}

// Returns at once while a link exists; otherwise it makes one connect attempt and judges it only
// by whether a link is left afterwards.
bool Device::ensureConnected()
{
    Lock lock(mutex);
    if (link)
        return true;
    connect();
    if (link) {
        traceReconnected(std::cout);
        return true;
    }
    traceReconnectFailed(std::cout);
    return false;
}

// The recording is cancelled before the lock is taken; then the link, the login flag and every
// table go. With no link it still clears the tables and bumps generation_.
void Device::disconnect()
{
    logger.cancel();
    Lock lock(mutex);
    link.reset();
    loggedIn = false;
    forgetTables();
}

// Clears everything decodeStructure fills, plus names and the item counter, and bumps generation_
// so that holders of old FolderEntry pointers can tell they point into a freed tree.
void Device::forgetTables()
{
    names.clear();
    banks.clear();
    pathToId.clear();
    idToEntry.clear();
    idToPath.clear();
    firstUnregisteredPath.reset();
    liveItems.clear();
    root.reset();
    itemCounter = 0;
    ++generation_;
}

bool Device::isConnected()
{
    Lock lock(mutex);
    return link != nullptr;
}

std::uint64_t Device::generation()
{
    Lock lock(mutex);
    return generation_;
}

std::string Device::port()
{
    Lock lock(mutex);
    return portName;
}

bool Device::isLoggedIn()
{
    Lock lock(mutex);
    return loggedIn;
}

// Takes no lock itself, so callers that need one hold it. An io_error drops the whole connection,
// tables included, and is reported as notConnected, just like having no link at all.
int Device::guardedExchange(std::ostream& trace, LinkOperation operation, const std::function<int(Protocol&)>& exchange)
{
    if (!link)
        return Protocol::notConnected;
    try {
        return exchange(*link);
    } catch (const movra::exception::io_error& e) {
        disconnect();
        traceLinkLost(trace, operation, e.what());
        return Protocol::notConnected;
    }
}

// Gives false with no link, without attempting an exchange.
bool Device::ping(int byteCount)
{
    Lock lock(mutex);
    return link && doPing(byteCount) == Protocol::success;
}

int Device::doPing(int byteCount)
{
    // Sends byteCount random bytes after the command (a negative count becomes 0) and succeeds
    // only if the reply is pingReply echoing them byte for byte. For example, 16 puts 17 bytes
    // into the frame and expects a 16-byte payload back.
    return guardedExchange(std::cout, LinkOperation::ping, [&](Protocol& link) -> int {
        std::vector<std::uint8_t> sent(static_cast<std::size_t>(std::max(byteCount, 0)));
        link.beginFrame();
        link.putByte(linkcmd::ping);
        for (std::uint8_t& byte : sent) {
            byte = static_cast<std::uint8_t>(std::rand());
            link.putByte(byte);
        }
        link.endFrame();
        if (const int result = exchangeOnce(link, LinkOperation::ping))
            return result;
        if (link.replyCode() != linkcmd::pingReply) {
            tracePingWrongReply(std::cerr);
            return Protocol::rxError;
        }
        if (link.replyPayloadLength() != static_cast<int>(sent.size())) {
            tracePingWrongSize(std::cerr);
            return Protocol::rxError;
        }
        if (!std::equal(sent.begin(), sent.end(), link.replyPayload())) {
            tracePingContentMismatch(std::cerr);
            return Protocol::rxError;
        }
        tracePingFinished(std::cerr, sent.size());
        return Protocol::success;
    });
}

// Each text goes out as its bytes followed by a zero byte, so {"ab","c"} puts a, b, 0, c, 0 after
// the command. It uses doTxRx(200, 3) where exchangeOnce makes a single attempt, and it takes no
// lock.
int Device::getId(const std::vector<std::string>& texts)
{
    return guardedExchange(std::cout, LinkOperation::getId, [&](Protocol& link) -> int {
        link.beginFrame();
        link.putByte(linkcmd::getId);
        for (const std::string& text : texts) {
            for (char c : text)
                link.putByte(static_cast<std::uint8_t>(c));
            link.putByte(0);
        }
        link.endFrame();
        link.printTxFrame();
        if (link.doTxRx(200, 3) != Protocol::success) {
            traceGetIdFailed(std::cerr);
            return Protocol::rxError;
        }
        link.printRxFrame();
        if (link.replyCode() != linkcmd::getIdReply) {
            traceGetIdWrongReply(std::cerr, link.replyCode());
            return Protocol::rxError;
        }
        traceGetIdFinished(std::cerr);
        return Protocol::success;
    });
}

namespace {

// The command byte and the two reply codes a table read accepts: moreParts means another part
// follows, and lastPart ends the table.
struct TableCommand {
    std::uint8_t command;
    std::uint8_t moreParts;
    std::uint8_t lastPart;
    LinkOperation operation;
};

const TableCommand stringsCommand = {linkcmd::readNames, linkcmd::namesMore, linkcmd::namesLast,
                                     LinkOperation::readStrings};
const TableCommand structureCommand = {linkcmd::readStructure, linkcmd::structureMore, linkcmd::structureLast,
                                       LinkOperation::readConfiguration};

// Appends the payload to data without clearing it, so successive parts build one table. It returns
// lastPart on the closing reply, success when more parts follow and rxError otherwise; a negative
// payload length appends nothing.
int readTablePart(Protocol& link, const TableCommand& table, int part, std::string& data)
{
    link.beginFrame();
    link.putByte(table.command);
    link.putByte(static_cast<std::uint8_t>(part));
    link.endFrame();
    if (link.doTxRx(300, 3) != Protocol::success) {
        traceTablePartFailed(std::cerr, table.operation);
        return Protocol::rxError;
    }
    const std::uint8_t code = link.replyCode();
    // Any other reply code fails the part before anything is appended, so data keeps only whole
    // parts.
    if (code != table.moreParts && code != table.lastPart) {
        traceTablePartWrongReply(std::cout, table.operation, part, code);
        return Protocol::rxError;
    }
    data.append(reinterpret_cast<const char*>(link.replyPayload()),
                static_cast<std::size_t>(std::max(link.replyPayloadLength(), 0)));
    return code == table.lastPart ? Protocol::lastPart : Protocol::success;
}

} // namespace

// Takes no lock; initialize holds the mutex when it calls readTable.
int Device::readStrings(int part, std::string& data)
{
    return guardedExchange(std::cout, stringsCommand.operation,
                           [&](Protocol& link) -> int { return readTablePart(link, stringsCommand, part, data); });
}

int Device::readConfiguration(int part, std::string& data)
{
    return guardedExchange(std::cout, structureCommand.operation,
                           [&](Protocol& link) -> int { return readTablePart(link, structureCommand, part, data); });
}

// Reads diagnosticLength bytes of bank 0 from address 0 in a single attempt, dumps the raw frame
// and traces the payload; the values are not kept.
int Device::readValues()
{
    Lock lock(mutex);
    return guardedExchange(std::cout, LinkOperation::readValues, [&](Protocol& link) -> int {
        link.beginFrame();
        link.putByte(linkcmd::readRange);
        putRangeHeader(link, 0, 0, diagnosticLength);
        link.endFrame();
        if (const int result = exchangeOnce(link, LinkOperation::readValues))
            return result;
        if (link.replyCode() != linkcmd::rangeReply) {
            traceReadValuesWrongReply(std::cerr);
            return Protocol::rxError;
        }
        movra::io::hexdump(link.receivedFrame(), link.receivedLength());
        traceReadValuesFinished(std::cerr, link.receivedLength(), link.replyPayload(), link.replyPayloadLength());
        return Protocol::success;
    });
}

// A failed part is retried under the same number. With a three-part table where part 1 fails once,
// the calls run 0, 1, 1, 2, and the read returns true with all three payloads. Once the link is
// gone, each retry returns notConnected at once until the ten failures are used up.
bool Device::readTable(bool strings, std::string& data)
{
    const LinkOperation table = strings ? stringsCommand.operation : structureCommand.operation;
    int part = 0;
    int failuresLeft = tableFailures;
    data.clear();
    for (;;) {
        if (part >= maxTableParts) {
            // The device keeps announcing parts that no part number can reach.
            traceTooManyTableParts(std::cout, maxTableParts);
            break;
        }
        const int result = strings ? readStrings(part, data) : readConfiguration(part, data);
        if (result == Protocol::success) {
            if (!strings)
                traceStructurePartRead(std::cout, part);
            ++part;
            continue;
        }
        if (result == Protocol::lastPart) {
            if (!strings)
                traceStructureLastPartRead(std::cout, part);
            return true;
        }
        if (--failuresLeft <= 0)
            break;
    }
    traceTableReadFailed(std::cout, table);
    // Giving up, whether from failures or from too many parts, always drops the link and the
    // tables.
    disconnect();
    return false;
}

// Decodes into a local tree first, so on Malformed nothing from the decoder is installed and the
// device disconnects; only that exception type is caught.
bool Device::decodeStructure(const std::string& description)
{
    ConfigurationDecoder decoder(names);
    std::unique_ptr<Folder> tree;
    try {
        tree = decoder.decode(description);
    } catch (const ConfigurationDecoder::Malformed& e) {
        traceMalformedConfiguration(std::cout, e.what());
        disconnect();
        return false;
    }
    // Tree, banks and tables go in together: every table entry points into this tree and
    // every item into these banks.
    root = std::move(tree);
    banks.swap(decoder.banks);
    pathToId.swap(decoder.pathToId);
    // Copied into the device's unordered_map, whatever container the decoder keeps.
    idToEntry = std::unordered_map<std::string, FolderEntry*>(decoder.idToEntry.begin(), decoder.idToEntry.end());
    // Each item id's first path in path order, so that getPath needs no scan.
    idToPath.clear();
    // emplace leaves an id that is already present untouched, and that is what keeps the first
    // path.
    for (const auto& entry : pathToId)
        idToPath.emplace(entry.second, entry.first);
    itemCounter = decoder.itemCounter;
    liveItems.clear();
    liveItems.reserve(idToEntry.size());
    for (const auto& entry : idToEntry)
        liveItems.push_back(entry.second);
    // Sorted by pointer value, which gives an order that does not depend on the hash map's
    // iteration.
    std::sort(liveItems.begin(), liveItems.end(), std::less<const FolderEntry*>());
    // Bumped so that anyone holding an earlier generation sees that the tree and tables were
    // replaced.
    ++generation_;
    return true;
}

void Device::initialize()
{
    // Reseeds rand from the time mixed with the previous rand value, so the ping bytes of later
    // connects differ.
    std::srand(static_cast<unsigned>(std::time(nullptr)) + static_cast<unsigned>(std::rand()));
    Lock lock(mutex);
    traceInitializing(std::cout);
    if (!link) {
        traceInitializeWithoutLink(std::cout);
        return;
    }
    // Old tables are dropped before reading, so a read that fails part-way leaves none of them
    // behind.
    forgetTables();

    std::uint8_t mac[6] = {0, 0, 0, 0, 0, 0};
    movra::io::getMacAddress(mac);
    // The adapter address is the login key; it is not shown.
    traceAdapterAddress(std::cout);

    traceAdapterLoginStarted(std::cout);
    const std::uint8_t key[8] = {0, 0, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]};
    // The login's own result is not checked; loggedIn is reported only after updateLoginStatus.
    login(key, adapterLogin);

    traceLoginStatusUpdating(std::cout);
    updateLoginStatus();
    traceAdapterLoginResult(std::cout, loggedIn);

    traceTableReading(std::cout, LinkOperation::readStrings);
    std::string data;
    // On failure readTable has already disconnected, so returning is all that is left to do.
    if (!readTable(true, data))
        return;
    // names must be filled before decodeStructure, whose decoder is built from them.
    names = splitNameTable(data);

    traceTableReading(std::cout, LinkOperation::readConfiguration);
    // data is reused for the structure; readTable clears it first.
    if (!readTable(false, data))
        return;

    // decodeStructure disconnects by itself when it fails, so the finished trace is printed only
    // after a full decode.
    if (link && !decodeStructure(data))
        return;

    printInitializeFinished(std::cout);
}
