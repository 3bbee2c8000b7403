#include "recsheet/core/CellValue.h"
#include "recsheet/core/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::string show(const CellValue& v)
{
    if (const double* d = std::get_if<double>(&v)) {
        // The shortest form that reads back as the same number.
        char buffer[64];
        for (int precision = 1; precision <= 17; ++precision) {
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, *d);
            if (std::strtod(buffer, nullptr) == *d)
                break;
        }
        return std::string("number ") + buffer;
    }
    if (const bool* b = std::get_if<bool>(&v))
        return *b ? "TRUE" : "FALSE";
    return "text '" + std::get<std::string>(v) + "'";
}

TEST(MakeCellValue, TypesValueTextsAsTheExportShowsThem)
{
    struct Case {
        const char* text;
        const char* type;
        const char* expected;
    };
    const Case cases[] = {
        {"", "Float", "text ''"},
        {"", "Boolean", "text ''"},
        {"true", "Boolean", "TRUE"},
        {"TRUE", "Boolean", "FALSE"},
        {"1", "Boolean", "FALSE"},
        {"false", "Boolean", "FALSE"},
        // A word that does not read whole as its column's number stays the text it is; the
        // forms a device's values take stay numbers.
        {"12abc", "Integer", "text '12abc'"},
        {"abc", "Integer", "text 'abc'"},
        {"1.5", "Integer", "text '1.5'"},
        {" -5", "Integer", "text ' -5'"},
        {"- 5", "Integer", "text '- 5'"},
        {"0x10", "Integer", "text '0x10'"},
        {"nan", "Integer", "text 'nan'"},
        {"-5", "Integer", "number -5"},
        {"+7", "Integer", "number 7"},
        {"0", "Integer", "number 0"},
        {"-0", "Integer", "number -0"},
        {"007", "Integer", "number 7"},
        // Beyond 32 bits the value keeps its magnitude (64-bit data points), rounded to a
        // double beyond 2^53.
        {"4294967296", "Integer", "number 4294967296"},
        {"-9223372036854775808", "Integer", "number -9.223372036854776e+18"},
        {"18446744073709551615", "Integer", "number 1.8446744073709552e+19"},
        {"0x10", "Float", "text '0x10'"},
        {"1,5", "Float", "text '1,5'"},
        {"true", "Float", "text 'true'"},
        {" 2.25e3x", "Float", "text ' 2.25e3x'"},
        {"abc", "Float", "text 'abc'"},
        {"1e", "Float", "text '1e'"},
        {".", "Float", "text '.'"},
        {"1.5", "Float", "number 1.5"},
        {"-5", "Float", "number -5"},
        {"1e3", "Float", "number 1e+03"},
        {"1.5e-3", "Float", "number 0.0015"},
        {"-2e-30", "Float", "number -2e-30"},
        {"1e+20", "Float", "number 1e+20"},
        {"0.100000001", "Float", "number 0.100000001"},
        {".5", "Float", "number 0.5"},
        {"-0", "Float", "number -0"},
        {"0000012.345678", "Float", "number 12.345678"},
        {"some words", "Text", "text 'some words'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(makeCellValue(c.text, c.type)), c.expected) << c.text << " as " << c.type;
}

TEST(MakeCellValue, FloatsIgnoreTheLocaleAndKnowNonFiniteTexts)
{
    // The converter runs in the user's locale, where the decimal point may be a comma.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_EQ(show(makeCellValue("1.5", "Float")), "number 1.5");
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    EXPECT_TRUE(std::isnan(std::get<double>(makeCellValue("NaN.", "Float"))));
    EXPECT_TRUE(std::isnan(std::get<double>(makeCellValue("-nan", "Float"))));
    EXPECT_EQ(std::get<double>(makeCellValue("-Inf.", "Float")), -HUGE_VAL);
    EXPECT_EQ(std::get<double>(makeCellValue("1e999", "Float")), HUGE_VAL);
}

// Every number must come out as strtod reads it, to the last bit; the plain decimal forms of
// a recording take a quicker way, within the limits where one rounding gives that result.
TEST(ReadNumber, GivesStrtodsBitsForEveryForm)
{
    struct Case {
        const char* text;
        bool quick;
    };
    const Case cases[] = {
        {"0", true},
        {"-0", true}, // negative zero
        {"+0.0", true},
        {"1.5", true},
        {"-48.1676794", true},
        {"0000012.345678", true},
        {"0.1", true},
        {"1.", true},
        {".5", true},
        {"-.5", true},
        {"9007199254740992", true},         // 2^53, the last integer of the quick way
        {"9007199254740993", false},        // rounds to even
        {"1234567890123456789", false},     // 19 digits beyond 2^53
        {"12345678901234567890123", false}, // digits beyond 64 bits
        {"0.0000000000000000000001", true}, // 22 decimals
        {"0.00000000000000000000001", false},
        {"1.000000000000000000000", false},
        {"8.999999999999999", true},
        {"0.30000000000000004", false}, // 17 digits beyond 2^53
        {"1e5", false},
        {"2.5E-3", false},
        {" 1.5", false},
        {"1.5 ", false},
        {"1.5x", false},
        {"1.2.3", false},
        {"1,5", false},
        {"0x1A", false},
        {"", false},
        {".", false},
        {"-", false},
        {"+-1", false},
        {"inf", false},
        {"-nan", false},
        {"NaN.", false},
        {"4.9406564584124654e-324", false},
        {"1.7976931348623157e308", false},
        {"1e999", false},
    };
    const auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(readNumber(c.text)), bits(std::strtod(c.text, nullptr))) << c.text;
        EXPECT_EQ(readPlainDecimal(c.text).has_value(), c.quick) << c.text;
    }
}

TEST(SplitWords, SplitsAsACommandShellQuotes)
{
    using Words = std::vector<std::string>;
    struct Case {
        const char* text;
        Words words;
    };
    const Case cases[] = {
        {"1.5 2.5 3.5", {"1.5", "2.5", "3.5"}},
        {"a  b", {"a", "", "b"}},
        {"", {""}},
        {" a", {"", "a"}},
        {"\"a b\" c", {"a b", "c"}},
        {"'a \"b' c", {"a \"b", "c"}},
        {"a\\ b c", {"a b", "c"}},
        {"\"a\\\"b\"", {"a\"b"}},
        // A backslash makes the next special character ordinary wherever it stands.
        {"a\\bc d", {"abc d"}},
        {"x \"open", {"x"}},
        {"x 'open", {"x"}},
        {"x y\\", {"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitWords(c.text), c.words) << c.text;
}

} // namespace
