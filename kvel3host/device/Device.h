#pragma once

#include "recording/Logger.h"
#include "tree/Bank.h"
#include "tree/EntryDescription.h"
#include "tree/Folder.h"

#include <boost/thread/recursive_mutex.hpp>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Protocol;
enum class LinkOperation;

namespace movra {
namespace xml {
class ixmlbasestream;
class oxmlbasestream;
} // namespace xml
} // namespace movra

// The server's picture of one measuring device on one serial port: the connection (wake-up,
// login, name table and structure read-out, decoding into the data-point tree) and the
// access to its values through bank images and range frames.
//
// Every operation takes the recursive `mutex` for its whole run; callers may take it
// themselves around a sequence of calls. Lock order: the owner's lock, then `mutex`, then
// the recorder's lock. The link commands marked "under the caller's lock" expect `mutex` to
// be held already.
//
// A disconnect (requested, or after a link failure inside any exchange) frees the tree:
// pointers to entries must not be kept across an exchange unless `generation()` is
// unchanged afterwards.
//
// The members stand under the file that defines them: construction, connection and read-out
// in Device.cpp, values and login in DeviceAccess.cpp; the texts its operations trace are in
// DeviceTrace.h.
class Device {
public:
    Device();
    // Ends a running recording and waits for its thread before anything else goes.
    ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // --- Device.cpp: the connection, the read-out and the state it leaves ---

    // Disconnects and remembers the port for the next connect(); opens nothing.
    void connect(const std::string& port);
    // The full connection: open, wake-up, ping, login, read-out, first read of all values.
    // Success shows in isConnected().
    void connect();
    // True when connected, else tries connect() once.
    bool ensureConnected();
    // Stops the recording and forgets everything read from the device.
    void disconnect();
    bool isConnected();

    bool ping(int byteCount);
    // Link commands, under the caller's lock. Result codes as the link's (0, 1, 100, 101, 200).
    int doPing(int byteCount);
    int getId(const std::vector<std::string>& texts);
    // One part of the name table / structure description appended to data: 0 when more
    // parts follow, 1 after the last.
    int readStrings(int part, std::string& data);
    int readConfiguration(int part, std::string& data);
    // Diagnostic read of bank 0, addresses 0 to 63.
    int readValues();
    // Login, name table, structure and tree; called by connect().
    void initialize();

    // Changes whenever the tree and tables are dropped or replaced.
    std::uint64_t generation();
    std::string port();
    bool isLoggedIn();

    static const char* const hostVersion;
    static const char* const hostDate;

    // --- DeviceAccess.cpp: values through the bank images and range frames, and the login ---

    // Lookups of paths and ids that name no item find nothing and leave the tables as they
    // are; only the first such path in path order is kept, for getPath("").
    FolderEntry* findEntry(const std::string& path);
    // The first path in path order whose item id is `itemId`: for the empty id, the first
    // unregistered path looked up since the tables were built; "" when there is none.
    std::string getPath(const std::string& itemId);
    // For an item that findEntry returned in this connection; "" / nothing for any other.
    std::string getValueText(FolderEntry* item);
    void requestEntryUpdate(FolderEntry* item);
    void requestUpdateAll();
    void requestUpdate(const std::string& itemId);
    void requestUpdates(const std::vector<std::string>& itemIds);
    void requestUpdateByPath(const std::string& path);
    void requestUpdatesByPath(const std::vector<std::string>& paths);
    // Stores the value texts (item id, text) and marks them for writing, all or nothing: every
    // text is converted and checked against its item first, and one that does not convert
    // (boost::bad_lexical_cast) or that its item refuses (ValueRefused) throws before any
    // value is stored or marked. Ids that name no item are passed over.
    void setValues(const std::vector<std::pair<std::string, std::string>>& values);
    void setValue(const std::string& itemId, const std::string& text);
    // A recording row's values, as rowword/RowWords.h lays them out: the value texts joined by
    // blanks, "0" for an id that names no item.
    std::string getValues(const std::vector<std::string>& itemIds);
    void writeValue(movra::xml::oxmlbasestream& out, const std::string& itemId);
    void writeValues(movra::xml::oxmlbasestream& out, const std::vector<std::string>& itemIds);
    void writeLookup(movra::xml::oxmlbasestream& out, const std::string& path);
    void writeStructure(movra::xml::oxmlbasestream& out, bool valuesOnly);
    // Reads a values-only configuration tree into the values and marks them for writing, all
    // or nothing: a document or a value that fails throws before any value is stored or
    // marked. Elements of names that the tree does not have are passed over.
    void loadValues(movra::xml::ixmlbasestream& in);
    std::vector<std::string> resolveIds(const std::vector<std::string>& selections);
    // The `deviceStatus` element.
    void writeStatus(movra::xml::oxmlbasestream& out);

    // Carry every byte marked for reading / writing to the device, frame by frame.
    // The read's result is the link's: 0 when every marked byte came from the device now,
    // notConnected without a link or after losing it, else the failed exchange's code.
    int handleUpdateRequests();
    // True when the device answered every byte marked for writing. Otherwise (no link, a
    // frame without an answer, a lost link, a short answer) the rest is not sent, and every
    // byte still marked for writing is marked to be read instead, so that no value waits for
    // a later write; the frames sent before the failure have reached the device.
    bool handleWriteRequests();
    // One value by address; 0, 101 or 200.
    int readValueDirect(const EntryDescription& description, std::uint8_t* destination);
    int writeValueDirect(const EntryDescription& description, const std::uint8_t* source);

    // Login modes: at connection with the key made of the adapter address, with a key made
    // from a password, and the mode a logout writes.
    static constexpr std::uint8_t adapterLogin = 0x13;
    static constexpr std::uint8_t passwordLogin = 0x11;
    static constexpr std::uint8_t loggedOut = 0x10;

    void login(const std::uint8_t key[8], std::uint8_t mode);
    void logout();
    void writeHostKey(const std::uint8_t key[8]);
    void updateLoginStatus();

    // --- this header: the tree and tables as they stand, and the lock ---

    // Hold `mutex` while using what these return.
    Folder* rootFolder() { return root.get(); }
    const std::vector<std::string>& nameTable() const { return names; }
    const std::map<std::string, std::string>& pathTable() const { return pathToId; }
    const std::unordered_map<std::string, FolderEntry*>& itemTable() const { return idToEntry; }
    const BankMap& bankImages() const { return banks; }

    // The Device lock.
    boost::recursive_mutex mutex;

private:
    // Device.cpp

    // One exchange on the link: without a link, notConnected; a failure of the link itself
    // (io_error) disconnects, traces the operation's lost link to `trace` and answers
    // notConnected; otherwise the exchange's own result.
    int guardedExchange(std::ostream& trace, LinkOperation operation, const std::function<int(Protocol&)>& exchange);
    // The name table or structure, part by part, within 10 failures; false when it failed.
    bool readTable(bool strings, std::string& data);
    // Decodes the structure and installs tree and tables; false (disconnected) when malformed.
    bool decodeStructure(const std::string& description);
    void forgetTables();

    // DeviceAccess.cpp

    // Sends one range to the device (read: 0x40, write: 0x50) and checks the reply.
    int exchangeDirect(std::uint8_t command, const EntryDescription& description, const std::uint8_t* source,
                       std::uint8_t* destination, bool secret);
    bool isLiveItem(const FolderEntry* item) const;
    // Lookups never enter what they do not find, so unknown keys cannot grow the tables.
    FolderEntry* lookupId(const std::string& itemId) const;
    // The item id of a path; "" for a path that names no item, which is noted for getPath("").
    std::string lookupPath(const std::string& path);

    std::string portName;
    std::unique_ptr<Protocol> link;
    std::unique_ptr<Folder> root;
    int itemCounter;
    bool loggedIn;
    BankMap banks;
    std::map<std::string, std::string> pathToId;
    // Hashed: a request may name any number of ids, each looked up under the device lock.
    std::unordered_map<std::string, FolderEntry*> idToEntry;
    // Item id -> its first path in path order (what getPath answers).
    std::map<std::string, std::string> idToPath;
    // getPath("") answers the first unregistered path in path order that was looked up since
    // the tables were built: kept as that one path, not as table entries.
    std::optional<std::string> firstUnregisteredPath;
    std::vector<std::string> names;
    // The data items of the current tree, sorted by address, to tell live from stale pointers.
    std::vector<const FolderEntry*> liveItems;
    std::uint64_t generation_;

public:
    // The recorder. Declared last so that it is destroyed first: its destructor ends the
    // recording and waits for the thread while the tables, banks and lock still exist.
    Logger logger;
};
