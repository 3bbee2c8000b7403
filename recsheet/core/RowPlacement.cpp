#include "RowPlacement.h"

#include "NumberText.h"

#include "rowword/RowWords.h"
#include "typecodes/ArrayValue.h"

#include <algorithm>

namespace {

const std::string_view trueText = "true";
const std::string_view falseText = "false";

} // namespace

void RowPlacement::clear()
{
    columns_.clear();
    need_ = textColumns_ = firstText_ = textWord_ = 0;
    oneWordEach_ = true;
}

void RowPlacement::addColumn(const DpDescription* dp)
{
    Column column{1, false, Check::none};
    if (dp) {
        // The import takes only element counts that an item can have.
        const auto count = static_cast<unsigned>(dp->size);
        column.takes = rowword::wordsOf(dp->type, count);
        column.text = rowword::isText(dp->type, count);
        column.check = dp->isFloat()     ? Check::number
                       : dp->isInteger() ? Check::integer
                       : dp->isBoolean() ? Check::boolean
                                         : Check::none;
    }
    if (column.text && textColumns_++ == 0) {
        firstText_ = columns_.size();
        textWord_ = need_;
    }
    need_ += column.takes;
    columns_.push_back(column);
    oneWordEach_ = oneWordEach_ && column.takes == 1 && !column.text;
}

RowPlacement::Outcome RowPlacement::place(std::string_view row)
{
    words_.clear();
    values_.clear();
    madeUsed_ = 0;
    if (oneWordEach_)
        return placeOneWordEach(row);
    // Words beyond the one after those the columns take are only counted.
    const std::size_t keep = need_ + 1;
    std::size_t total = 0;
    Word word;
    for (std::size_t at = 0; rowword::nextWord(row, at, word);) {
        if (total < keep)
            words_.push_back(word);
        if (++total > need_ && textColumns_ == 0)
            break;
    }

    if (textColumns_ == 0) {
        placeInOrder(row, columns_.size());
        return total > need_ ? Outcome::extraDropped : Outcome::placed;
    }
    bool certain = false;
    if (total == need_) {
        certain = wordsRead(row);
    } else if (textColumns_ == 1 && (total > need_ || total + 1 == need_)) {
        fitTextColumn(row, total);
        certain = wordsRead(row);
    }
    // The words before the first text column are where they belong, whatever follows.
    placeInOrder(row, certain ? columns_.size() : firstText_);
    return certain ? Outcome::placed : Outcome::undecidable;
}

// A word for each column, in order, straight from the row: the way of recordings without
// arrays and texts, and of documents without a structure.
RowPlacement::Outcome RowPlacement::placeOneWordEach(std::string_view row)
{
    std::size_t at = 0;
    Word word;
    while (values_.size() < columns_.size() && rowword::nextWord(row, at, word))
        values_.push_back(wordValue(row, word));
    return rowword::nextWord(row, at, word) ? Outcome::extraDropped : Outcome::placed;
}

void RowPlacement::fitTextColumn(std::string_view row, std::size_t total)
{
    if (total < need_) {
        words_.insert(words_.begin() + static_cast<std::ptrdiff_t>(textWord_), Word{0, 0, false});
        return;
    }
    // The text runs from its first word over the extra words, as the row has it; the
    // columns after it take the words after those.
    std::size_t at = words_[textWord_].end;
    Word word = words_[textWord_];
    words_.resize(textWord_ + 1);
    for (std::size_t extra = total - need_; extra > 0; --extra)
        rowword::nextWord(row, at, word);
    words_.back() = Word{words_.back().begin, word.end, false};
    while (rowword::nextWord(row, at, word))
        words_.push_back(word);
}

bool RowPlacement::wordsRead(std::string_view row) const
{
    std::size_t w = 0;
    for (const Column& column : columns_) {
        for (std::size_t k = 0; k < column.takes && column.check != Check::none; ++k) {
            const std::string_view text = row.substr(words_[w + k].begin, words_[w + k].end - words_[w + k].begin);
            const bool reads = column.check == Check::integer  ? readsAsInteger(text)
                               : column.check == Check::number ? readsAsFloat(text)
                                                               : text == trueText || text == falseText;
            if (!reads)
                return false;
        }
        w += column.takes;
    }
    return true;
}

void RowPlacement::placeInOrder(std::string_view row, std::size_t columnCount)
{
    std::size_t w = 0;
    for (std::size_t c = 0; c < columnCount; ++c) {
        // A column without elements has its value, the empty text, wherever the row reaches it.
        if (columns_[c].takes == 0) {
            values_.emplace_back();
            continue;
        }
        if (w == words_.size())
            break;
        const std::size_t count = std::min(columns_[c].takes, words_.size() - w);
        values_.push_back(count == 1 ? wordValue(row, words_[w]) : columnValue(row, w, count));
        w += count;
    }
}

std::string_view RowPlacement::wordValue(std::string_view row, const Word& word)
{
    const std::string_view raw = row.substr(word.begin, word.end - word.begin);
    if (!word.quoted)
        return raw;
    std::string& made = nextMade();
    rowword::appendUnquoted(made, raw);
    return made;
}

std::string_view RowPlacement::columnValue(std::string_view row, std::size_t first, std::size_t count)
{
    // Elements one blank apart, none quoted, are the row's own text.
    bool asWritten = true;
    for (std::size_t i = first; i < first + count && asWritten; ++i)
        asWritten =
            !words_[i].quoted &&
            (i == first || (words_[i].begin == words_[i - 1].end + 1 && row[words_[i - 1].end] == rowword::separator));
    const std::size_t begin = words_[first].begin;
    if (asWritten)
        return row.substr(begin, words_[first + count - 1].end - begin);
    std::string& made = nextMade();
    for (std::size_t i = first; i < first + count; ++i) {
        if (i > first)
            made += arrayvalue::separator;
        const std::string_view raw = row.substr(words_[i].begin, words_[i].end - words_[i].begin);
        if (words_[i].quoted)
            rowword::appendUnquoted(made, raw);
        else
            made += raw;
    }
    return made;
}

std::string& RowPlacement::nextMade()
{
    if (madeUsed_ == made_.size())
        made_.emplace_back();
    std::string& made = made_[madeUsed_++];
    made.clear();
    return made;
}
