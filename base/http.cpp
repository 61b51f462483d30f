/*
 * Checks pieces of HTTP headers byte by byte, whatever the locale, and turns a date into seconds
 * since the epoch. The checks are separate predicates that share nothing. The date parser first
 * tests the layout, then reads each field from its column and counts the days by calendar
 * arithmetic, so the time zone of the system plays no part.
 */
#include "base/http.h"

#include <algorithm>
#include <array>

namespace base {

bool isHttpToken(std::string_view text)
{
    auto isTokenChar = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    };
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// An empty text passes, while DEL and bytes from 0x80 up are refused.
bool isVisibleAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte < 0x7f);
    });
}

bool isHeaderValue(std::string_view value)
{
    // The explicit length keeps the NUL in the set; without it the view would end before the NUL.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

namespace {

// The callers pass two or four characters, so the value can't overflow.
std::optional<int> digits(std::string_view text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and the epoch.
    // For 1994-11-06 this gives 4 * 146097 + 144155 - 719468 = 9075.
    return era * 146097 + std::int64_t(dayOfEra) - 719468;
}

} // namespace

std::optional<std::int64_t> parseHttpDate(std::string_view text)
{
    // "Sun, 06 Nov 1994 08:49:37 GMT": fixed columns.
    constexpr std::array<std::string_view, 7> kDays { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    constexpr std::array<std::string_view, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':'
        || text[22] != ':' || text.substr(25) != " GMT")
        return std::nullopt;
    if (std::find(kDays.begin(), kDays.end(), text.substr(0, 3)) == kDays.end())
        return std::nullopt;
    const auto* const month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3));
    const auto day = digits(text.substr(5, 2));
    const auto year = digits(text.substr(12, 4));
    const auto hour = digits(text.substr(17, 2));
    const auto minute = digits(text.substr(20, 2));
    const auto second = digits(text.substr(23, 2));
    // Second 60 admits a leap second, which counts as the first second of the next minute.
    if (month == kMonths.end() || !day || !year || !hour || !minute || !second || *day < 1 || *day > 31 || *hour > 23
        || *minute > 59 || *second > 60)
        return std::nullopt;
    const unsigned monthNumber = unsigned(month - kMonths.begin()) + 1;
    return daysFromCivil(*year, monthNumber, unsigned(*day)) * 86400 + std::int64_t(*hour) * 3600 + std::int64_t(*minute) * 60
        + *second;
}

} // namespace base
