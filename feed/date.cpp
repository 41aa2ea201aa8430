// date.cpp -- the dates feeds carry: RFC 822 in RSS ("Sat, 07 Sep 2002
// 00:00:01 GMT", two-digit years and the old zone names included) and
// RFC 3339 / W3C dates in Atom and Dublin Core ("2002-09-07T00:00:01+02:00",
// "2002-09-07"), all as seconds since 1970 UTC.
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

#include "common/common.h"
#include "feed/feed.h"

namespace {

// Reads up to maxDigits digits at at; false when there is none.
bool dateNumber(const std::string& text, size_t& at, int maxDigits, int& value) {
    // The value restarts at zero, and the digit cap counts from the starting position. So
    // "20020907" read with a cap of 4 yields 2002 and leaves at on the following '0'.
    size_t start = at;
    value = 0;
    while (at < text.size() && at - start < static_cast<size_t>(maxDigits) &&
           std::isdigit(static_cast<unsigned char>(text[at])))
        value = value * 10 + (text[at++] - '0');
    return at > start;
}

// Commas count as blanks, so both "Sat, 07 Sep" and "07 Sep, 2002" step cleanly from field to
// field.
void dateSkipBlanks(const std::string& text, size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ',')) ++at;
}

bool dateExpect(const std::string& text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// Seconds since 1970 of a UTC calendar date, without the process's time zone.
bool dateSeconds(int year, int month, int day, int hour, int minute, int second, time_t& when) {
    // Only ranges are checked, not each month's length: 31 Feb rolls into March in the day count
    // below. Hour 24 and second 60 are accepted and roll into the next day or minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 60)
        return false;
    // days from civil (proleptic Gregorian)
    int y = year - (month <= 2 ? 1 : 0);
    // Days are counted in 400-year eras from 1 March, so January and February belong to the
    // previous year. Negative years divide downwards. Tracing 2002-09-07: era 5, yoe 2, doy 190,
    // doe 920, days 730485 + 920 - 719468 = 11937.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Subtracting 719468 makes 1970-01-01 day 0: that date traces to era 4, doe 135080, and 584388
    // + 135080 = 719468.
    long long days = era * 146097LL + doe - 719468;
    // The sum is formed in long long before narrowing to time_t.
    when = static_cast<time_t>(days * 86400LL + hour * 3600LL + minute * 60LL + second);
    return true;
}

// A zone: "Z", "+hh:mm", "+hhmm", "GMT", "UT", "EST", a military letter...;
// its offset east of UTC in seconds. An unknown name counts as UTC.
int dateZoneOffset(const std::string& zone) {
    // A date with no zone at all is read as UTC.
    if (zone.empty()) return 0;
    if (zone[0] == '+' || zone[0] == '-') {
        std::string digits;
        for (char c : zone.substr(1))
            if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
        // Separators are dropped first, so "+02:00" and "+0200" both give "0200", which is 7200
        // seconds. "+2" has one digit and gives 0.
        if (digits.size() < 2) return 0;
        int hours = std::stoi(digits.substr(0, 2));
        int minutes = digits.size() >= 4 ? std::stoi(digits.substr(2, 2)) : 0;
        int offset = hours * 3600 + minutes * 60;
        return zone[0] == '-' ? -offset : offset;
    }
    // Only these eight names have offsets. GMT, UT, military letters and anything unknown fall
    // through to 0.
    static const struct { const char* name; int hours; } kNames[] = {
        {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
        {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7},
    };
    for (const auto& entry : kNames)
        if (zone == entry.name) return entry.hours * 3600;
    return 0;
}

bool dateRfc3339(const std::string& text, time_t& when) {
    size_t at = 0;
    int year, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // The year must be exactly the first four characters, so RFC 822 text fails here at once.
    if (!dateNumber(text, at, 4, year) || at != 4) return false;
    if (dateExpect(text, at, '-')) {
        if (!dateNumber(text, at, 2, month)) return false;
        // Missing parts keep their defaults: "2002-09" is 1 September at midnight.
        if (dateExpect(text, at, '-') && !dateNumber(text, at, 2, day)) return false;
    }
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        ++at;
        if (!dateNumber(text, at, 2, hour) || !dateExpect(text, at, ':') || !dateNumber(text, at, 2, minute))
            return false;
        if (dateExpect(text, at, ':') && !dateNumber(text, at, 2, second)) return false;
        // Fractional seconds are skipped, not rounded.
        if (dateExpect(text, at, '.'))
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    }
    std::string zone = text.substr(at);
    // After the time, only "Z" or a signed offset may follow; "2002-09-07 GMT" is refused.
    if (!zone.empty() && zone != "Z" && zone != "z" && zone[0] != '+' && zone[0] != '-') return false;
    if (!dateSeconds(year, month, day, hour, minute, second, when)) return false;
    // Local time minus its offset gives UTC: "00:00:01+02:00" becomes 22:00:01 of the previous
    // day.
    when -= dateZoneOffset(zone == "Z" || zone == "z" ? std::string() : zone);
    return true;
}

int dateMonth(const std::string& text, size_t& at) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string name;
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[at++]))));
    for (int i = 0; i < 12; ++i)
        if (name.compare(0, 3, kMonths[i]) == 0 && name.size() >= 3) return i + 1;
    return 0;
}

bool dateRfc822(const std::string& text, time_t& when) {
    size_t at = 0;
    dateSkipBlanks(text, at);
    // an optional day name
    if (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) {
        while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
        dateSkipBlanks(text, at);
    }
    int day, year, hour = 0, minute = 0, second = 0;
    if (!dateNumber(text, at, 2, day)) return false;
    dateSkipBlanks(text, at);
    int month = dateMonth(text, at);
    if (month == 0) return false;
    dateSkipBlanks(text, at);
    size_t yearStart = at;
    if (!dateNumber(text, at, 4, year)) return false;
    // Two-digit years pivot at 50: 49 is 2049 and 50 is 1950. Three- and four-digit years stay as
    // written.
    if (at - yearStart == 2) year += year < 50 ? 2000 : 1900;
    dateSkipBlanks(text, at);
    // The time is optional; without it the date means midnight.
    if (dateNumber(text, at, 2, hour)) {
        if (!dateExpect(text, at, ':') || !dateNumber(text, at, 2, minute)) return false;
        if (dateExpect(text, at, ':') && !dateNumber(text, at, 2, second)) return false;
    }
    dateSkipBlanks(text, at);
    std::string zone;
    while (at < text.size() && text[at] != ' ') zone.push_back(text[at++]);
    if (!dateSeconds(year, month, day, hour, minute, second, when)) return false;
    when -= dateZoneOffset(zone);
    return true;
}

}  // namespace

bool FeedParseDate(const std::string& text, time_t& when) {
    std::string trimmed = CommonTrim(text);
    // Text longer than 100 characters after trimming is refused before either parser sees it.
    if (trimmed.size() > 100) return false;
    // RFC 3339 is tried first because it fails fast on anything not starting with four digits.
    return dateRfc3339(trimmed, when) || dateRfc822(trimmed, when);
}
