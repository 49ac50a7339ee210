/*
 * Date keeps a millisecond count since the epoch in time_, and checkedTime checks it on every
 * construction. Fields are turned into a time from local time through mktime and read back through
 * localtime_r. fromString validates one of three fixed-length layouts before handing the numbers
 * to the constructor or to fromTime.
 */
#include "runtime/io/Date.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

namespace {

// The range the time keeps exact in whole milliseconds and time_t always holds.
constexpr double kMaxTime = 8.64e15;

double checkedTime(double ms) {
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxTime) throwError(String("Invalid date: time out of range"));
    return ms;
}

// Reads exactly `count` digits at text[pos]; -1 when they are not all digits.
int digits(std::string_view text, size_t pos, size_t count) {
    // Callers pick pos and count from a string length already matched, so no bound check is made
    // here.
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

int monthLength(int year, int month) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

}  // namespace

Date::Date(int year, int month, int day, int hours, int minutes, int seconds) {
    if (year < -270000 || year > 270000) throwError(String("Invalid date: year ") + String::fromInt(year));
    struct tm t {};
    // tm_year counts from 1900, so 2024 is stored as 124.
    t.tm_year = year - 1900;
    // Both count months from 0, so month passes through unchanged; mktime normalises out-of-range
    // fields, which gives the carry-over the header describes.
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hours;
    t.tm_min = minutes;
    t.tm_sec = seconds;
    // -1 lets mktime decide whether daylight saving time applies.
    t.tm_isdst = -1;
    t.tm_wday = -1;  // mktime sets it on success: -1 is also the valid time 1969-12-31 23:59:59 UTC
    time_t s = mktime(&t);
    if (s == time_t(-1) && t.tm_wday == -1)
        throwError(String("Invalid date: ") + String::fromInt(year) + "-" + String::fromInt(month + 1) + "-" +
                   String::fromInt(day));
    // Seconds become milliseconds, and checkedTime then refuses anything beyond kMaxTime.
    time_ = checkedTime(double(s) * 1000.0);
}

Date::Date(FromTime, double milliseconds) : time_(checkedTime(milliseconds)) {}

Ref<Date> Date::now() {
    using namespace std::chrono;
    // Whole milliseconds; any finer clock precision is truncated.
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return make<Date>(FromTime{}, double(ms));
}

Ref<Date> Date::fromTime(double milliseconds) { return make<Date>(FromTime{}, milliseconds); }

Ref<Date> Date::fromString(const String& text) {
    std::string_view s = text.view();
    // Each failure throws with the original text in the message.
    auto fail = [&]() -> Ref<Date> { throwError(String("Invalid date format : ") + text); };
    auto timeAt = [&](size_t p, int& h, int& m, int& sec) {
        // The layout is checked first: "HH:MM:SS" needs colons at p+2 and p+5.
        if (s[p + 2] != ':' || s[p + 5] != ':') return false;
        // digits returns -1 on a non-digit, and the range tests below then reject it.
        h = digits(s, p, 2), m = digits(s, p + 3, 2), sec = digits(s, p + 6, 2);
        return h >= 0 && h < 24 && m >= 0 && m < 60 && sec >= 0 && sec < 60;
    };
    auto dateAt = [&](int& y, int& mo, int& d) {
        if (s[4] != '-' || s[7] != '-') return false;
        y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
        // Out of range a field would roll over into the next one, and junk become some date.
        return y >= 0 && mo >= 1 && mo <= 12 && d >= 1 && d <= monthLength(y, mo);
    };
    int y, mo, d, h, m, sec;
    // The length alone picks the layout, and it guarantees that every index the lambdas touch lies
    // inside s.
    switch (s.size()) {
        case 8:
            if (!timeAt(0, h, m, sec)) return fail();
            // Read as a plain offset from the epoch in UTC, not as local time: "01:02:03" gives
            // (3600 + 120 + 3) * 1000 = 3723000 ms.
            return fromTime((h * 3600.0 + m * 60.0 + sec) * 1000.0);
        case 10:
            if (!dateAt(y, mo, d)) return fail();
            // MM counts from 1 in the text but from 0 in the constructor.
            return make<Date>(y, mo - 1, d, 0, 0, 0);
        case 19:
            if (!dateAt(y, mo, d) || s[10] != ' ' || !timeAt(11, h, m, sec)) return fail();
            return make<Date>(y, mo - 1, d, h, m, sec);
        default:
            return fail();
    }
}

struct tm Date::local() const {
    // floor rather than truncation, so a time of -1 ms falls in second -1, the last second before
    // the epoch.
    time_t s = time_t(std::floor(time_ / 1000.0));
    struct tm t {};
    localtime_r(&s, &t);
    return t;
}

String Date::toString() const {
    struct tm t = local();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return String(buf);
}

RT_REGISTER(Date, "Date", [](ClassBuilder<Date>& b) {
    b.constructor<int, int, int, int, int, int>("year, month, day, hour, min, sec")
        .staticMethod<&Date::now>("now")
        .staticMethod<&Date::fromTime>("fromTime(milliseconds)")
        .staticMethod<&Date::fromString>("fromString(text)")
        .method<&Date::getTime>("getTime")
        .method<&Date::getFullYear>("getFullYear")
        .method<&Date::getMonth>("getMonth")
        .method<&Date::getDate>("getDate")
        .method<&Date::getDay>("getDay")
        .method<&Date::getHours>("getHours")
        .method<&Date::getMinutes>("getMinutes")
        .method<&Date::getSeconds>("getSeconds")
        .method<&Date::toString>("toString");
});

}  // namespace rt
