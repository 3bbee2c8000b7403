#include "SharedStrings.h"

#include "Error.h"
#include "Records.h"
#include "Text.h"

#include <algorithm>
#include <vector>

namespace xls {

namespace {

// The index record lists one string in each bucket; a bucket holds at least 8 strings and
// there are at most 128 buckets.
constexpr std::uint32_t minBucketSize = 8;
constexpr std::uint32_t maxBuckets = 128;
// A string's count and flags must stand in one record, with its first character.
constexpr std::size_t stringHeader = 3;

// Writes records of one kind that continue each other: the first of type first, the rest
// CONTINUE, each at most maxRecordData long.
class ContinuedRecord {
public:
    ContinuedRecord(Bytes& out, record::Type first) : out_(out) { start(first); }
    ~ContinuedRecord() = default;
    ContinuedRecord(const ContinuedRecord&) = delete;
    ContinuedRecord& operator=(const ContinuedRecord&) = delete;

    std::size_t room() const { return record::maxRecordData - used(); }
    void next()
    {
        record::finish(out_, lengthAt_);
        start(record::continue_);
    }
    void end() { record::finish(out_, lengthAt_); }
    // Offset of the next byte from the start of the current record, its header included.
    std::size_t offsetInRecord() const { return used() + record::headerSize; }

private:
    void start(record::Type type) { lengthAt_ = record::begin(out_, type); }
    std::size_t used() const { return out_.size() - lengthAt_ - 2; }

    Bytes& out_;
    std::size_t lengthAt_ = 0;
};

} // namespace

std::uint32_t SharedStrings::intern(std::string_view utf8)
{
    const auto found = index_.find(utf8);
    if (found != index_.end())
        return found->second;
    if (texts_.size() >= UINT32_MAX)
        throw Error("too many different texts for one workbook");
    const auto n = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(utf8);
    try {
        index_.emplace(texts_.back(), n);
    } catch (...) {
        texts_.pop_back(); // the table's count stays that of its index
        throw;
    }
    return n;
}

void SharedStrings::write(Bytes& out) const
{
    const std::uint32_t unique = size();
    const std::uint32_t bucketSize = std::max(minBucketSize, (unique + maxBuckets - 1) / maxBuckets);
    struct BucketStart {
        std::uint32_t streamPosition;
        std::uint16_t offsetInRecord;
    };
    std::vector<BucketStart> buckets;

    ContinuedRecord rec(out, record::sst);
    out.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(uses_, UINT32_MAX)));
    out.u32(unique);
    for (std::uint32_t n = 0; n < unique; ++n) {
        const std::u16string s = text::toUtf16(texts_[n], "a cell text");
        const bool oneByte = text::fitsOneByte(s);
        const std::size_t charSize = oneByte ? 1 : 2;
        if (rec.room() < stringHeader + (s.empty() ? 0 : charSize))
            rec.next();
        if (n % bucketSize == 0)
            buckets.push_back(
                {static_cast<std::uint32_t>(out.size()), static_cast<std::uint16_t>(rec.offsetInRecord())});
        out.u16(static_cast<unsigned>(s.size()));
        out.u8(oneByte ? 0 : text::twoByteFlag);
        std::size_t done = 0;
        while (done < s.size()) {
            std::size_t fit = std::min(s.size() - done, rec.room() / charSize);
            if (fit == 0) {
                // The characters go on in the next record, which repeats the flags byte.
                rec.next();
                out.u8(oneByte ? 0 : text::twoByteFlag);
                continue;
            }
            text::putCharacters(out, s, done, fit, oneByte);
            done += fit;
        }
    }
    rec.end();

    const std::size_t at = record::begin(out, record::extsst);
    out.u16(bucketSize);
    for (const BucketStart& b : buckets) {
        out.u32(b.streamPosition);
        out.u16(b.offsetInRecord);
        out.u16(0);
    }
    record::finish(out, at);
}

} // namespace xls
