// Recording rows read back exactly: a row as the recorder writes it (a device's getValues)
// goes through the converter's placement, and every column gets its item's value text back,
// for every kind and element count and every text a text item may hold.

#include "tests/support/EmulatedDevice.h"

#include "recsheet/core/DpDescription.h"
#include "recsheet/core/RowPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

using namespace devicetest;

namespace {

::testing::Environment* const adapter = ::testing::AddGlobalTestEnvironment(new AdapterEnvironment);

// An item of the emulated device and the value texts it is given in turn: for an item with
// elements, its elements are taken from `words` one after the other, round by round.
struct Item {
    int type;
    unsigned count;
    std::vector<std::string> words;
};

const std::vector<std::string> texts = {
    "plain", "",          "two words", " edges ", "\"quoted\"", "say \"hi\"", "a\\b c",
    "a\\b",  "tab\there", "in\"side",  "\"",      "\\",         "new\nline",  "x",
};

std::vector<Item> everyKind()
{
    const std::vector<Item> kinds = {
        {0x00, 0, {"true", "false"}},
        {0x10, 0, {"-128", "127", "0"}},
        {0x13, 0, {"5", "-6"}},
        {0x20, 0, {"65535", "0", "7"}},
        {0x30, 0, {"-1", "2147483647", "0"}},
        {0x40, 0, {"18446744073709551615", "0", "3"}},
        {0x51, 0, {"1.5", "-2e-30", "3.4e38", "1e-45", "0.1"}},
        {0x60, 0, {"0.1", "-1e300", "1.7976931348623157e308", "-0"}},
        {0x11, 0, texts},
        {0x12, 0, {"00", "ff", "0a", "1b"}},
    };
    std::vector<Item> items;
    for (unsigned count : {0u, 1u, 3u, 16u})
        for (Item item : kinds) {
            item.count = count;
            items.push_back(item);
        }
    return items;
}

std::string deviceText(const std::vector<Item>& items)
{
    std::string text = "folder $DEVICE {\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "  item I%zu 0x%02x %d %u\n", i, unsigned(items[i].type),
                      items[i].type == 0x11 ? 3 : 2, items[i].count);
        text += line;
    }
    return text + "}\n";
}

// The value text an item is given in a round.
std::string valueFor(const Item& item, std::size_t round)
{
    if (item.type == 0x11)
        return item.words[round % item.words.size()];
    std::string value;
    for (unsigned e = 0; e < item.count; ++e) {
        if (e > 0 && item.type != 0x12)
            value += ' ';
        value += item.words[(round + e) % item.words.size()];
    }
    return value;
}

class RoundTrip : public ::testing::Test {
protected:
    RoundTrip() : items(everyKind()), emulated(kvel3emu::parseDeviceText(deviceText(items))), device(emulated.device) {}
    void SetUp() override { ASSERT_TRUE(device.ensureConnected()); }

    // Writes the row of the items in the given order and places it; every column must get
    // its item's value text.
    void readBack(const std::vector<std::size_t>& order)
    {
        std::vector<std::string> ids;
        std::list<DpDescription> descriptions;
        RowPlacement placement;
        for (std::size_t i : order) {
            ids.push_back(std::to_string(i + 1));
            descriptions.emplace_back("I" + std::to_string(i), std::to_string(items[i].type),
                                      items[i].type == 0x11 ? "3" : "2", std::to_string(items[i].count), ids.back(), "",
                                      "");
            placement.addColumn(&descriptions.back());
        }
        const std::string row = device.getValues(ids);
        ASSERT_EQ(placement.place(row), RowPlacement::Outcome::placed) << row;
        const std::vector<std::string_view>& values = placement.values();
        ASSERT_EQ(values.size(), order.size()) << row;
        for (std::size_t k = 0; k < order.size(); ++k) {
            FolderEntry* item = device.itemTable().at(ids[k]);
            EXPECT_EQ(values[k], device.getValueText(item))
                << "type " << items[order[k]].type << ", " << items[order[k]].count << " elements, row " << row;
        }
    }

    std::vector<Item> items;
    EmulatedDevice emulated;
    Device& device;
};

TEST_F(RoundTrip, EveryValueComesBackAsItsItemGaveIt)
{
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (std::size_t round = 0; round < texts.size(); ++round) {
        SCOPED_TRACE(round);
        for (std::size_t i = 0; i < items.size(); ++i)
            device.setValue(std::to_string(i + 1), valueFor(items[i], round));
        readBack(order);
        std::reverse(order.begin(), order.end());
        readBack(order);
    }
}

} // namespace
