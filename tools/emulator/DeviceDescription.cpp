/*
 * Builds a device description, a tree of folders and typed items plus settings such as part size,
 * keys and read-only ranges, from a line-based text format. Each line is split into words after
 * dropping everything from a `#`, and its first word selects the statement. Folders open with
 * `folder NAME {` and close with `}`; a stack of pointers to the open folders decides where each
 * new folder or item goes. An item's type picks its element width through its high nibble, and its
 * initial bytes come from the rest of the line. Every error throws a runtime_error naming the
 * line.
 */
#include "DeviceDescription.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvel3emu {

namespace {

// The high nibble of the type indexes the table; nibbles 7 and above give width 0. Example: 0x30
// has nibble 3 and width 4.
unsigned widthOf(std::uint8_t type)
{
    static const unsigned widths[] = {1, 1, 2, 4, 8, 4, 8};
    const unsigned nibble = type >> 4;
    return nibble < 7 ? widths[nibble] : 0;
}

[[noreturn]] void fail(int line, const std::string& what)
{
    throw std::runtime_error("device file line " + std::to_string(line) + ": " + what);
}

// Base 0 accepts decimal, `0x` hex and leading-zero octal; an empty word, trailing characters, a
// range error or a value above limit all fail.
unsigned long number(const std::string& word, int line, unsigned long limit)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0' || errno != 0 || value > limit)
        fail(line, "bad number '" + word + "'");
    return value;
}

// Each word is read as hex by prefixing `0x`, so "ff" becomes 255 and anything over two hex digits
// fails the 0xFF limit.
Bytes hexBytes(const std::vector<std::string>& words, std::size_t from, int line)
{
    Bytes bytes;
    for (std::size_t i = from; i < words.size(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(number("0x" + words[i], line, 0xFF)));
    return bytes;
}

// The initial bytes of an item from the words of its line after the count.
Bytes initialValue(const Node& item, const std::string& rest, const std::vector<std::string>& words, std::size_t from,
                   int line)
{
    Bytes bytes;
    // Type 0x11 takes the raw text after the count, inner blanks kept.
    if (item.type == 0x11) {
        bytes.assign(rest.begin(), rest.end());
    } else if (item.type == 0x12) {
        std::string digits;
        for (std::size_t i = from; i < words.size(); ++i)
            digits += words[i];
        // An odd number of hex digits gets a leading zero, so "abc" gives the bytes 0x0a and 0xbc.
        if (digits.size() % 2)
            digits.insert(digits.begin(), '0');
        for (std::size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(number("0x" + digits.substr(i, 2), line, 0xFF)));
    } else {
        const unsigned width = widthOf(item.type);
        for (std::size_t i = from; i < words.size(); ++i) {
            const std::string& word = words[i];
            std::uint8_t element[8] = {};
            const unsigned nibble = item.type >> 4;
            if (nibble == 0) {
                // Nibble 0 stores 1 for "true" or "1" and 0 for any other word.
                element[0] = word == "true" || word == "1";
            } else if (nibble == 5) {
                const float value = std::strtof(word.c_str(), nullptr);
                std::memcpy(element, &value, 4);
            } else if (nibble == 6) {
                const double value = std::strtod(word.c_str(), nullptr);
                std::memcpy(element, &value, 8);
            } else {
                // Negative words go through the signed parse and keep their two's-complement bits;
                // the value is stored low byte first, so 0x1234 at width 2 gives 34 12.
                const std::uint64_t value = word[0] == '-'
                                                ? static_cast<std::uint64_t>(std::strtoll(word.c_str(), nullptr, 0))
                                                : std::strtoull(word.c_str(), nullptr, 0);
                for (unsigned k = 0; k < width; ++k)
                    element[k] = static_cast<std::uint8_t>(value >> (8 * k));
            }
            bytes.insert(bytes.end(), element, element + width);
        }
    }
    // The initial value may be shorter than the item, never longer.
    if (bytes.size() > item.size())
        fail(line, "initial value of " + item.name + " is longer than the item");
    return bytes;
}

} // namespace

unsigned Node::size() const
{
    // Element count times element width; sampleDevice's NAME (0x11, count 16) has size 16 and
    // holds 8 initial bytes.
    return isFolder() ? 0 : count * widthOf(type);
}

DeviceDescription sampleDevice()
{
    DeviceDescription device;
    Node name{"NAME", 0x11, 3, 16, Bytes{'K', 'V', 'E', 'L', '-', 'E', 'M', 'U'}, {}};
    Node sys{"SYS", 0xFF, 0, 0, {}, {name}};
    Node counter{"CNT", 0x30, 2, 1, Bytes{42, 0, 0, 0}, {}};
    device.root = Node{"$DEVICE", 0xFF, 0, 0, {}, {sys, counter}};
    return device;
}

DeviceDescription parseDeviceText(const std::string& text)
{
    DeviceDescription device;
    bool haveRoot = false;
    // Pointers to the open folders, innermost last; the first always points at device.root.
    std::vector<Node*> open;
    std::istringstream lines(text);
    std::string raw;
    int line = 0;
    while (std::getline(lines, raw)) {
        ++line;
        const std::size_t hash = raw.find('#');
        const std::string content = raw.substr(0, hash);
        std::istringstream in(content);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        const std::string& key = words[0];
        if (key == "}") {
            if (open.empty())
                fail(line, "'}' without a folder");
            open.pop_back();
        } else if (key == "folder") {
            if (words.size() != 3 || words[2] != "{")
                fail(line, "expected: folder NAME {");
            Node folder;
            folder.name = words[1];
            if (open.empty()) {
                if (haveRoot)
                    fail(line, "a second top folder");
                device.root = folder;
                haveRoot = true;
                open.push_back(&device.root);
            } else {
                open.back()->children.push_back(folder);
                // The new folder is pushed first and then its copy in the parent's children
                // becomes the innermost open folder.
                open.push_back(&open.back()->children.back());
            }
        } else if (key == "item") {
            if (open.empty())
                fail(line, "item outside a folder");
            if (words.size() < 5)
                fail(line, "expected: item NAME TYPE BANK COUNT [VALUE]");
            Node item;
            item.name = words[1];
            // The type is capped at 0xFE, so an item can never have 0xFF, the type sampleDevice
            // gives its folders.
            item.type = static_cast<std::uint8_t>(number(words[2], line, 0xFE));
            item.bank = static_cast<std::uint8_t>(number(words[3], line, 0xFF));
            item.count = static_cast<std::uint8_t>(number(words[4], line, 0xFF));
            std::string rest;
            if (words.size() > 5) {
                // The text of a 0x11 item is everything after the count, inner blanks kept.
                std::size_t at = 0;
                // Finds the five leading words one after another to get the offset just past the
                // count.
                for (int w = 0; w < 5; ++w)
                    at = content.find(words[static_cast<std::size_t>(w)], at) +
                         words[static_cast<std::size_t>(w)].size();
                rest = content.substr(content.find_first_not_of(" \t", at));
                rest = rest.substr(0, rest.find_last_not_of(" \t\r") + 1);
            }
            item.initial = initialValue(item, rest, words, 5, line);
            open.back()->children.push_back(item);
        } else if (key == "part-size" && words.size() == 2) {
            // part-size must be from 1 to 4096.
            device.partSize = number(words[1], line, 4096);
            if (device.partSize == 0)
                fail(line, "part-size must be at least 1");
        } else if ((key == "host-key" || key == "admin-key") && words.size() == 9) {
            (key == "host-key" ? device.hostKey : device.adminKey) = hexBytes(words, 1, line);
        } else if (key == "read-only" && words.size() == 4) {
            // The three numbers are capped at 0xFF, 0xFFFF and 0x10000.
            device.readOnly.push_back({static_cast<int>(number(words[1], line, 0xFF)),
                                       static_cast<unsigned>(number(words[2], line, 0xFFFF)),
                                       static_cast<unsigned>(number(words[3], line, 0x10000))});
        } else {
            // A known statement with the wrong number of words also lands here.
            fail(line, "unknown statement '" + key + "'");
        }
    }
    // Here line holds the number of the last line read.
    if (!haveRoot)
        fail(line, "no folder");
    if (!open.empty())
        fail(line, "folder " + open.back()->name + " is not closed");
    return device;
}

DeviceDescription loadDeviceFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read device file " + path);
    std::ostringstream text;
    // Reads the whole file into one string and leaves all checking to parseDeviceText.
    text << file.rdbuf();
    return parseDeviceText(text.str());
}

} // namespace kvel3emu
