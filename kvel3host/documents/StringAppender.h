#pragma once

#include <streambuf>
#include <string>

// A stream buffer without a buffer of its own: every character written goes straight onto
// the end of the caller's string, so the string always holds all that was written.
class StringAppender : public std::streambuf {
public:
    explicit StringAppender(std::string& text) : text_(text) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            text_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::string& text_;
};
