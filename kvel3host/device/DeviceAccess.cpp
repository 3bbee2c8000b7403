// Data access on a connected Device: lookups, value texts, range exchanges, direct access,
// login and the status element.

#include "Device.h"

#include "DeviceTrace.h"
#include "documents/TimeText.h"
#include "movra/xml/nodewriter.h"
#include "rowword/RowWords.h"
#include "tree/RangeWalk.h"
#include "tree/ValueWrites.h"

#include "ktprot/LinkCommands.h"
#include "ktprot/Protocol.h"
#include "movra/exception/io_error.h"
#include "movra/xml/failure.h"
#include "movra/xml/ixmlbasestream.h"
#include "typecodes/TypeCodes.h"

#include <algorithm>
#include <iostream>

namespace {

using Lock = boost::recursive_mutex::scoped_lock;

// Device values reached by address rather than through the bank images.
const EntryDescription loginKey(typecode::hex, 5, 0, 8);
const EntryDescription loginMode(typecode::hex, 5, 8, 1);
const EntryDescription hostKey(typecode::hex, 4, 0, 8);

// What a recording row holds for an id that names no item.
constexpr char unknownItemValue = '0';

} // namespace

// --- lookups and requests ---

FolderEntry* Device::lookupId(const std::string& itemId) const
{
    // find rather than operator[], so an unknown id never inserts a null entry into the table.
    const auto found = idToEntry.find(itemId);
    return found == idToEntry.end() ? nullptr : found->second;
}

std::string Device::lookupPath(const std::string& path)
{
    const auto found = pathToId.find(path);
    if (found != pathToId.end())
        return found->second;
    // Only the smallest unregistered path is kept: looking up ":b" and then ":a" keeps ":a", and a
    // later ":c" leaves it as it is.
    if (!firstUnregisteredPath || path < *firstUnregisteredPath)
        firstUnregisteredPath = path;
    return std::string();
}

bool Device::isLiveItem(const FolderEntry* item) const
{
    // The search is only valid because liveItems is sorted with the same std::less order; a
    // pointer that is not one of the current tree's items is refused without being dereferenced.
    return item && std::binary_search(liveItems.begin(), liveItems.end(), item, std::less<const FolderEntry*>());
}

FolderEntry* Device::findEntry(const std::string& path)
{
    Lock lock(mutex);
    // An unregistered path yields "", which is then looked up like any other id.
    return lookupId(lookupPath(path));
}

std::string Device::getPath(const std::string& itemId)
{
    Lock lock(mutex);
    // Registered paths never carry the empty id.
    if (itemId.empty())
        return firstUnregisteredPath.value_or(std::string());
    const auto found = idToPath.find(itemId);
    return found == idToPath.end() ? std::string() : found->second;
}

std::string Device::getValueText(FolderEntry* item)
{
    Lock lock(mutex);
    // A pointer that survives a disconnect fails the live check and gives "" instead of being
    // read.
    return isLiveItem(item) ? item->getValueString() : std::string();
}

void Device::requestEntryUpdate(FolderEntry* item)
{
    Lock lock(mutex);
    if (isLiveItem(item))
        item->requestUpdate();
}

void Device::requestUpdateAll()
{
    Lock lock(mutex);
    // Without a tree (disconnected, or a failed read-out) nothing is marked.
    if (root)
        root->requestUpdate();
}

void Device::requestUpdate(const std::string& itemId)
{
    Lock lock(mutex);
    if (FolderEntry* item = lookupId(itemId))
        item->requestUpdate();
}

void Device::requestUpdates(const std::vector<std::string>& itemIds)
{
    Lock lock(mutex);
    for (const std::string& id : itemIds) {
        if (FolderEntry* item = lookupId(id))
            item->requestUpdate();
    }
}

void Device::requestUpdateByPath(const std::string& path)
{
    Lock lock(mutex);
    // findEntry takes the recursive mutex again and notes an unregistered path for getPath("").
    if (FolderEntry* item = findEntry(path))
        item->requestUpdate();
}

void Device::requestUpdatesByPath(const std::vector<std::string>& paths)
{
    Lock lock(mutex);
    for (const std::string& path : paths)
        requestUpdateByPath(path);
}

void Device::setValues(const std::vector<std::pair<std::string, std::string>>& values)
{
    Lock lock(mutex);
    ValueWrites writes;
    // Every text is converted and checked by add before anything is stored; an unknown id is
    // skipped without any error.
    for (const auto& [itemId, text] : values) {
        if (FolderEntry* item = lookupId(itemId))
            writes.add(*item, text);
    }
    // This is reached only when no add threw, so a failure leaves every value and mark as it was.
    writes.apply();
}

void Device::setValue(const std::string& itemId, const std::string& text)
{
    setValues({{itemId, text}});
}

std::string Device::getValues(const std::vector<std::string>& itemIds)
{
    Lock lock(mutex);
    std::string text;
    // For example, ids {a, x, b} with x unknown give a's words, then "0", then b's words, joined
    // by the separator; an item may give more than one word, depending on its count.
    for (std::size_t i = 0; i < itemIds.size(); ++i) {
        if (i > 0)
            text += rowword::separator;
        if (const FolderEntry* item = lookupId(itemIds[i]))
            rowword::appendWords(text, item->getValueString(), item->type, item->count);
        else
            text += unknownItemValue;
    }
    return text;
}

void Device::writeValue(movra::xml::oxmlbasestream& out, const std::string& itemId)
{
    Lock lock(mutex);
    if (const FolderEntry* item = lookupId(itemId))
        item->writeValue(out);
}

void Device::writeValues(movra::xml::oxmlbasestream& out, const std::vector<std::string>& itemIds)
{
    Lock lock(mutex);
    for (const std::string& id : itemIds) {
        if (const FolderEntry* item = lookupId(id))
            item->writeValue(out);
    }
}

void Device::writeLookup(movra::xml::oxmlbasestream& out, const std::string& path)
{
    Lock lock(mutex);
    if (const FolderEntry* item = findEntry(path))
        item->writeLookup(out, path);
}

void Device::writeStructure(movra::xml::oxmlbasestream& out, bool valuesOnly)
{
    Lock lock(mutex);
    if (root)
        root->writeStructure(out, names, valuesOnly);
}

void Device::loadValues(movra::xml::ixmlbasestream& in)
{
    Lock lock(mutex);
    movra::xml::attributemap attributes;
    // The opening tag is checked before the tree, so a bad document reports "missing root folder"
    // even when disconnected.
    if (!in.expectTag("folder", attributes))
        throw movra::xml::failure("missing root folder");
    if (!root)
        throw movra::xml::failure("no root node");
    ValueWrites writes;
    root->loadValues(in, names, writes);
    if (!in.expect(movra::xml::endtag()))
        throw movra::xml::failure("missing closing tag");
    // The values are applied only after the closing tag is confirmed, so a truncated document
    // stores nothing.
    writes.apply();
}

std::vector<std::string> Device::resolveIds(const std::vector<std::string>& selections)
{
    Lock lock(mutex);
    std::vector<std::string> ids;
    ids.reserve(selections.size());
    for (const std::string& selection : selections)
        ids.push_back(!selection.empty() && selection[0] == ':' ? lookupPath(selection) : selection);
    return ids;
}

void Device::writeStatus(movra::xml::oxmlbasestream& out)
{
    Lock lock(mutex);
    const std::string now = universalDateTime();
    movra::xml::NodeWriter(out)
        .start("deviceStatus")
        .attribute("status", link ? "connected" : "disconnected")
        .attribute("port", portName)
        .attribute("datetime", now)
        .attribute("mode", loggedIn ? "admin" : "user")
        .attribute("host_version", hostVersion)
        .attribute("host_date", hostDate)
        .end();
}

// --- range exchanges ---

int Device::handleUpdateRequests()
{
    Lock lock(mutex);
    if (!link) {
        traceUpdateWithoutLink(std::cout, std::cerr);
        // The check comes before guardedExchange so that this case gets its own two-stream trace
        // rather than guardedExchange's.
        return Protocol::notConnected;
    }
    return guardedExchange(std::cout, LinkOperation::updateRequests, [&](Protocol& link) -> int {
        RangeWalk walk(RangeWalk::update);
        // Each pass builds one frame holding as much of the marked ranges as the walk puts in it,
        // until nothing marked for update is left.
        while (walk.pending(banks)) {
            link.beginFrame();
            link.putByte(linkcmd::readRange);
            walk.buildFrame(banks, link);
            link.endFrame();
            // A nonzero result from the exchange ends the walk and becomes the result; an io_error
            // thrown here is turned into notConnected by guardedExchange.
            if (const int result = link.doTxRx(100, 3))
                return result;
            walk.applyReply(banks, link, link.replyPayloadLength());
        }
        return Protocol::success;
    });
}

bool Device::handleWriteRequests()
{
    Lock lock(mutex);
    const int sent = guardedExchange(std::cout, LinkOperation::writeRequests, [&](Protocol& link) -> int {
        RangeWalk walk(RangeWalk::write);
        while (walk.pending(banks)) {
            link.beginFrame();
            link.putByte(linkcmd::writeRange);
            walk.buildFrame(banks, link);
            link.endFrame();
            traceWriteRequest(std::cerr, walk.frameBudget(), walk.dataBudget());
            // Write frames get a wait argument of 1000 where reads use 100, with the same 3.
            if (const int result = link.doTxRx(1000, 3)) {
                traceWriteRequestsFailed(std::cerr);
                return result;
            }
            walk.applyReply(banks, link, link.replyPayloadLength());
        }
        return Protocol::success;
    });
    // A lost link has dropped the banks with their marks already.
    unsigned unanswered = 0;
    // Runs on success and on failure alike; any byte withdrawn means an unanswered write, so both
    // conditions are needed for true.
    for (auto& [number, bank] : banks)
        unanswered += bank.withdrawWrites();
    return sent == Protocol::success && unanswered == 0;
}

// --- direct access ---

int Device::exchangeDirect(std::uint8_t command, const EntryDescription& description, const std::uint8_t* source,
                           std::uint8_t* destination, bool secret)
{
    Lock lock(mutex);
    // Any command other than readRange is treated as a write.
    const bool reading = command == linkcmd::readRange;
    const LinkOperation operation = reading ? LinkOperation::readValueDirect : LinkOperation::writeValueDirect;
    return guardedExchange(std::cerr, operation, [&](Protocol& link) -> int {
        // One range header carries the address in 16 bits and the length in one byte.
        if (description.size < 0 || description.size > 255 || description.address < 0 || description.address > 0xFFFF)
            return Protocol::rxError;
        link.beginFrame();
        link.putByte(command);
        putRangeHeader(link, static_cast<std::uint8_t>(description.bank), static_cast<unsigned>(description.address),
                       static_cast<unsigned>(description.size));
        if (secret)
            link.markSecret();
        // A read sends only the range header; a write appends the size bytes from source.
        for (int i = 0; !reading && i < description.size; ++i)
            link.putByte(source[i]);
        link.endFrame();
        // Any failure code from the link becomes rxError, so callers cannot tell a timeout from a
        // send error.
        if (link.doTxRx(100, 3) != Protocol::success) {
            traceDirectFailed(std::cerr, operation);
            return Protocol::rxError;
        }
        if (link.replyCode() != linkcmd::rangeReply) {
            traceDirectWrongReply(std::cerr, operation, link.replyCode());
            return Protocol::rxError;
        }
        if (reading) {
            // The expected length is the payload plus 5: an 8-byte read must come back as 13
            // bytes.
            if (link.receivedLength() != description.size + 5) {
                traceDirectWrongSize(std::cerr, operation);
                return Protocol::rxError;
            }
            std::copy(link.replyPayload(), link.replyPayload() + description.size, destination);
        }
        return Protocol::success;
    });
}

int Device::readValueDirect(const EntryDescription& description, std::uint8_t* destination)
{
    return exchangeDirect(linkcmd::readRange, description, nullptr, destination, false);
}

int Device::writeValueDirect(const EntryDescription& description, const std::uint8_t* source)
{
    return exchangeDirect(linkcmd::writeRange, description, source, nullptr, false);
}

void Device::login(const std::uint8_t key[8], std::uint8_t mode)
{
    // The trace is written before the lock is taken, so it can appear while another operation
    // still holds the device.
    traceLogin(std::cout, mode);
    Lock lock(mutex);
    // The mode is written after the key whatever the key write returned; both results are dropped.
    exchangeDirect(linkcmd::writeRange, loginKey, key, nullptr, true);
    writeValueDirect(loginMode, &mode);
}

void Device::logout()
{
    Lock lock(mutex);
    const std::uint8_t mode = loggedOut;
    // loggedIn is not changed here; only updateLoginStatus sets it, from the value read back.
    writeValueDirect(loginMode, &mode);
}

void Device::writeHostKey(const std::uint8_t key[8])
{
    traceHostKeyWrite(std::cout);
    Lock lock(mutex);
    exchangeDirect(linkcmd::writeRange, hostKey, key, nullptr, true);
}

void Device::updateLoginStatus()
{
    Lock lock(mutex);
    // status starts at 0, so a failed read leaves loggedIn false; only a read value of 1 counts as
    // logged in.
    std::uint8_t status = 0;
    readValueDirect(loginMode, &status);
    loggedIn = status == 1;
}
