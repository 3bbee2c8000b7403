/*
 * Checks how arrayvalue splits a value text into elements and joins elements into one. The split
 * is read through elementsOf, and the join test feeds its own output back through that split.
 */
#include "typecodes/ArrayValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gathers each element forEachElement hands its callback, in order, into owned strings. most caps
// how many are taken.
std::vector<std::string> elementsOf(std::string_view value, std::size_t most)
{
    std::vector<std::string> elements;
    arrayvalue::forEachElement(value, most, [&](std::string_view element) { elements.emplace_back(element); });
    return elements;
}

} // namespace

// Single blanks part the elements; every other character, tabs and runs of blanks included,
// stays where it is, and the count caps what is taken.
TEST(ArrayValue, ElementsAreTheTextsBetweenSingleBlanks)
{
    using List = std::vector<std::string>;
    // An empty value still yields one empty element, and a cap of zero yields none.
    const struct {
        const char* value;
        std::size_t most;
        List elements;
    } cases[] = {
        {"1 2 3", 3, {"1", "2", "3"}},
        {"1 2 3", 2, {"1", "2"}},
        {"1 2 3", 5, {"1", "2", "3"}},
        {"1  2", 3, {"1", "", "2"}},
        {"1 2 ", 3, {"1", "2", ""}},
        {" 1", 2, {"", "1"}},
        {"", 3, {""}},
        {"1\t2", 2, {"1\t2"}},
        {"1 2", 0, {}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(elementsOf(entry.value, entry.most), entry.elements) << '"' << entry.value << "\" " << entry.most;
}

TEST(ArrayValue, JoinedElementsComeBackAsTheyWere)
{
    const std::vector<std::string> elements = {"-1", "", "2.5", "true"};
    std::string value;
    for (std::size_t i = 0; i < elements.size(); ++i)
        arrayvalue::appendElement(value, elements[i], i == 0);
    // The empty second element leaves two blanks in a row, and the first element, marked by i ==
    // 0, gets no blank before it.
    EXPECT_EQ(value, "-1  2.5 true");
    EXPECT_EQ(elementsOf(value, elements.size()), elements);
}
