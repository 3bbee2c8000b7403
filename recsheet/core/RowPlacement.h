#pragma once

#include "DpDescription.h"

#include "rowword/RowWords.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// How the words of a recording row go to the columns of its `samples` element.
//
// A row splits into words, and a column takes the words of its item's value, as
// rowword/RowWords.h has them: none for an item without elements (its value is the empty
// text), one for a text or hex item, one an element for any other. Then:
//  1. a row with exactly the words its columns take gives each column its words in order;
//  2. without a text column, the columns take the words in order as far as they go (an array
//     cut short keeps what it has) and extra words are dropped;
//  3. with exactly one text column, that column takes up the difference: extra words join it
//     as they stand in the row, and a row one word short leaves it the empty text;
//  4. any other row is undecidable: only the columns before the first text column keep their
//     values.
// In a row with a text column, a placement by 1 or 3 that puts a word into a number or
// boolean column where it does not read as one is undecidable too. Columns without a
// description take one word and are not checked, so documents without a structure pair one
// word with each column.
//
// A row costs memory for the words its columns take, not for every word it holds.
class RowPlacement {
public:
    enum class Outcome { placed, extraDropped, undecidable };

    // Forgets the columns, for a new `samples` element.
    void clear();
    // The next column of the element; null when its path has no description.
    void addColumn(const DpDescription* dp);

    // Places the words of one row; values() then holds the values of the first columns.
    Outcome place(std::string_view row);
    // One value per column, for as many columns from the first as the row gives values; an
    // array's value is its element texts joined by single blanks (typecodes/ArrayValue.h), a column without elements
    // has the empty text. Valid until the next place.
    const std::vector<std::string_view>& values() const { return values_; }

private:
    enum class Check { none, integer, number, boolean };
    struct Column {
        std::size_t takes;
        bool text;
        Check check;
    };
    using Word = rowword::Word;

    Outcome placeOneWordEach(std::string_view row);
    // Makes the words fit the columns when the one text column takes more or one fewer than
    // a word: its words become one, or an empty one stands in.
    void fitTextColumn(std::string_view row, std::size_t total);
    // Whether every word of a number or boolean column reads as one.
    bool wordsRead(std::string_view row) const;
    void placeInOrder(std::string_view row, std::size_t columnCount);
    std::string_view wordValue(std::string_view row, const Word& word);
    std::string_view columnValue(std::string_view row, std::size_t first, std::size_t count);
    std::string& nextMade();

    std::vector<Column> columns_;
    std::size_t need_ = 0; // words that all the columns take
    std::size_t textColumns_ = 0;
    std::size_t firstText_ = 0; // index of the first text column
    std::size_t textWord_ = 0;  // index of the first word of the first text column
    bool oneWordEach_ = true;   // no column takes more than a word or holds a text
    std::vector<Word> words_;
    std::vector<std::string_view> values_;
    // Unquoted and joined values, reused from row to row; a deque keeps them where they are.
    std::deque<std::string> made_;
    std::size_t madeUsed_ = 0;
};
