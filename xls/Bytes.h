/*
 * Appends little-endian fields to a byte vector, and patches 16- or 32-bit fields at earlier
 * offsets. Every multi-byte writer builds on u8 and writes the low part first. u32 writes its low
 * then high half through u16, and f64 copies the double's bits and writes them as two u32s. For
 * example, u16(0x1234) appends 0x34 then 0x12.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace xls {

// A growing byte buffer that the format's little-endian fields are appended to.
class Bytes {
public:
    // Only the low 8 bits of v survive the cast.
    void u8(unsigned v) { data_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(static_cast<std::uint32_t>(bits));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    void append(const std::uint8_t* p, std::size_t n) { data_.insert(data_.end(), p, p + n); }
    void append(const Bytes& other) { append(other.data(), other.size()); }

    // Overwrites a 16- or 32-bit field written earlier (record lengths, stream positions).
    void put16At(std::size_t at, unsigned v)
    {
        // Both at and at+1 must already lie inside the buffer.
        data_[at] = static_cast<std::uint8_t>(v & 0xFF);
        data_[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    void put32At(std::size_t at, std::uint32_t v)
    {
        put16At(at, v & 0xFFFF);
        put16At(at + 2, v >> 16);
    }

    const std::uint8_t* data() const { return data_.data(); }
    std::size_t size() const { return data_.size(); }
    void clear() { data_.clear(); }
    void reserve(std::size_t n) { data_.reserve(n); }

private:
    std::vector<std::uint8_t> data_;
};

} // namespace xls
