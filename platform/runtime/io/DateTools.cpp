/*
 * Formats, shifts and splits dates. format takes one local broken-down time from the Date and
 * expands each %-directive through formatOne, which calls itself for composite directives such as
 * %D, %F, %r, %R and %T. makeUtc computes an epoch offset by pure arithmetic, without using the
 * time zone. make and parse convert between a millisecond count and a {ms, seconds, minutes,
 * hours, days} record.
 */
#include "runtime/io/DateTools.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/IoArgs.hpp"

namespace rt {

namespace {

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthDays(int month, int year) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month counts from 0, so 1 is February: 29 days in 2000 and 2024, 28 in 1900.
    return month == 1 && isLeapYear(year) ? 29 : lengths[month];
}

void pad(StringBuilder& out, int value, int width, char fill) {
    char buf[16];
    // A fill of '0' gives zero padding and any other fill gives space padding: 5 at width 2
    // becomes "05" or " 5".
    std::snprintf(buf, sizeof buf, fill == '0' ? "%0*d" : "%*d", width, value);
    out.add(buf);
}

void formatOne(StringBuilder& out, const Date& d, const struct tm& t, char c) {
    // Midnight and noon map to 12, and hour 13 maps to 1.
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    switch (c) {
        case 'a':
            // The first three letters of the full name, e.g. "Wed".
            out.add(std::string_view(kDayNames[t.tm_wday], 3));
            break;
        case 'A':
            out.add(kDayNames[t.tm_wday]);
            break;
        case 'b':
        case 'h':
            out.add(std::string_view(kMonthNames[t.tm_mon], 3));
            break;
        case 'B':
            out.add(kMonthNames[t.tm_mon]);
            break;
        case 'C':
            // Century: 2024 gives 20.
            pad(out, (t.tm_year + 1900) / 100, 2, '0');
            break;
        case 'd':
            pad(out, t.tm_mday, 2, '0');
            break;
        case 'D':
            formatOne(out, d, t, 'm');
            out.add('/');
            formatOne(out, d, t, 'd');
            out.add('/');
            formatOne(out, d, t, 'y');
            break;
        case 'e':
            pad(out, t.tm_mday, 2, ' ');
            break;
        case 'F':
            formatOne(out, d, t, 'Y');
            out.add('-');
            formatOne(out, d, t, 'm');
            out.add('-');
            formatOne(out, d, t, 'd');
            break;
        case 'H':
            pad(out, t.tm_hour, 2, '0');
            break;
        case 'I':
            pad(out, hour12, 2, '0');
            break;
        case 'j':
            // tm_yday counts from 0, so the first of January prints as "001".
            pad(out, t.tm_yday + 1, 3, '0');
            break;
        case 'k':
            pad(out, t.tm_hour, 2, ' ');
            break;
        case 'l':
            pad(out, hour12, 2, ' ');
            break;
        case 'm':
            pad(out, t.tm_mon + 1, 2, '0');
            break;
        case 'M':
            pad(out, t.tm_min, 2, '0');
            break;
        case 'n':
            out.add('\n');
            break;
        case 'p':
            out.add(t.tm_hour < 12 ? "AM" : "PM");
            break;
        case 'r':
            formatOne(out, d, t, 'I');
            out.add(':');
            formatOne(out, d, t, 'M');
            out.add(':');
            formatOne(out, d, t, 'S');
            out.add(' ');
            formatOne(out, d, t, 'p');
            break;
        case 'R':
            formatOne(out, d, t, 'H');
            out.add(':');
            formatOne(out, d, t, 'M');
            break;
        case 's':
            // Seconds since the epoch, taken from the stored time rather than the local fields and
            // floored, so -1 ms gives -1.
            out.add(String::fromInt(int64_t(std::floor(d.getTime() / 1000.0))));
            break;
        case 'S':
            pad(out, t.tm_sec, 2, '0');
            break;
        case 't':
            out.add('\t');
            break;
        case 'T':
            formatOne(out, d, t, 'H');
            out.add(':');
            formatOne(out, d, t, 'M');
            out.add(':');
            formatOne(out, d, t, 'S');
            break;
        case 'u':
            // Sunday is 7 here rather than 0.
            out.add(String::fromInt(t.tm_wday == 0 ? 7 : t.tm_wday));
            break;
        case 'w':
            out.add(String::fromInt(t.tm_wday));
            break;
        case 'y':
            // Two-digit year: 2024 gives "24".
            pad(out, (t.tm_year + 1900) % 100, 2, '0');
            break;
        case 'Y':
            out.add(String::fromInt(t.tm_year + 1900));
            break;
        case '%':
            out.add('%');
            break;
        default:
            // Any character not listed above stops formatting with an error.
            throwError(String("DateTools.format: %") + std::string_view(&c, 1) + " not implemented");
    }
}

}  // namespace

String DateTools::format(const Date& d, const String& pattern) {
    // Computed once, so every directive reads the same broken-down time.
    struct tm t = d.local();
    StringBuilder out;
    std::string_view p = pattern.view();
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '%') {
            out.add(p[i]);
            continue;
        }
        // A lone trailing % is an error rather than literal text.
        if (++i == p.size()) throwError(String("DateTools.format: pattern ends with %"));
        formatOne(out, d, t, p[i]);
    }
    return out.build();
}

// Date::fromTime applies its range check to the shifted time.
Ref<Date> DateTools::delta(const Date& d, double milliseconds) { return Date::fromTime(d.getTime() + milliseconds); }

int DateTools::getMonthDays(const Date& d) { return monthDays(d.getMonth(), d.getFullYear()); }

double DateTools::make(const Dynamic& parts) {
    // Each field is read with asFloat, so fractions are allowed.
    auto part = [&](const char* name) { return rt::getField(parts, String(name)).asFloat(); };
    // For example, {ms: 0, seconds: 0, minutes: 0, hours: 2, days: 1} gives 26 * 3600000 =
    // 93600000.
    return part("ms") +
           1000.0 * (part("seconds") + 60.0 * (part("minutes") + 60.0 * (part("hours") + 24.0 * part("days"))));
}

double DateTools::makeUtc(int year, int month, int day, int hours, int minutes, int seconds) {
    // Days from the civil date, counted from 1970-01-01; months out of range carry into years.
    int64_t y = int64_t(year) + month / 12;
    int64_t m = month % 12;
    // C++ % keeps the sign, so month -1 stays -1 here; this line turns it into 11 of the year
    // before.
    if (m < 0) m += 12, --y;
    ++m;
    // Years are counted from March so that the leap day falls at their end, which puts January and
    // February into the previous year.
    y -= m <= 2;
    // Eras of 400 years (146097 days); subtracting 399 makes the division round down for negative
    // years.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Day of the March-based year: (153 * index + 2) / 5 adds up the alternating 31- and 30-day
    // months from March.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 day 0: year 1970, month 0, day 1 gives y 1969, era 4, yoe 369,
    // doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
    int64_t daysSinceEpoch = era * 146097 + doe - 719468;
    return ((double(daysSinceEpoch) * 24.0 + hours) * 60.0 + minutes) * 60000.0 + seconds * 1000.0;
}

Ref<Anon> DateTools::parse(double milliseconds) {
    double s = milliseconds / 1000.0, m = s / 60.0, h = m / 60.0;
    // Each unit is what remains after the next larger one: 93600000 ms gives h = 26, so hours 26 %
    // 24 = 2 and days 1.
    return makeAnon({{String("ms"), std::fmod(milliseconds, 1000.0)},
                     {String("seconds"), int(std::fmod(s, 60.0))},
                     {String("minutes"), int(std::fmod(m, 60.0))},
                     {String("hours"), int(std::fmod(h, 24.0))},
                     {String("days"), int(h / 24.0)}});
}

RT_REGISTER(DateTools, "DateTools", [](ClassBuilder<DateTools>& b) {
    b.staticMethod("format(d: Date, f: String): String", 2,
                   [](Args a) -> Dynamic {
                       // requireArg rejects a first argument that is not a Date, and the pattern
                       // is converted with rt::toString.
                       return DateTools::format(io::requireArg<Date>(a, 0, "Date"), rt::toString(arg(a, 1)));
                   })
        .staticMethod(
            "delta(d: Date, t: Float): Date", 2,
            [](Args a) -> Dynamic { return DateTools::delta(io::requireArg<Date>(a, 0, "Date"), arg(a, 1).asFloat()); })
        .staticMethod("getMonthDays(d: Date): Int", 1,
                      [](Args a) -> Dynamic { return DateTools::getMonthDays(io::requireArg<Date>(a, 0, "Date")); })
        .staticMethod<&DateTools::make>("make(parts)")
        .staticMethod<&DateTools::makeUtc>("makeUtc(year, month, day, hours, minutes, seconds)")
        .staticMethod<&DateTools::parse>("parse(milliseconds)")
        .staticMethod<&DateTools::seconds>("seconds(n)")
        .staticMethod<&DateTools::minutes>("minutes(n)")
        .staticMethod<&DateTools::hours>("hours(n)")
        .staticMethod<&DateTools::days>("days(n)");
});

}  // namespace rt
