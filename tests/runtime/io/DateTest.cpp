/*
 * Tests Date and DateTools under a fixed local zone, set by the LocalTime fixture around each
 * test. It checks building dates from local fields with carried-over months, times around the
 * epoch and the last second before it in several zones, and parsing of the accepted text forms
 * with every rejected one. It also checks each format directive, month lengths, UTC building, span
 * arithmetic and a day's step across a clock change. The same calls are then reached by name
 * through the classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "IoTestSupport.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/io/DateTools.hpp"

using namespace rt;
using iotest::errorText;

namespace {

// Central European time as a rule, so the tests need no zone files: UTC+1, summer UTC+2.
class LocalTime : public ::testing::Test {
protected:
    // Any existing TZ is saved so TearDown can put it back. tzset makes the C library read the new
    // rule before any Date is made.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz, hadTz_ = true;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    // Restores or removes TZ, then calls tzset again so later tests see the process's own zone.
    void TearDown() override {
        if (hadTz_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

using Date_ = LocalTime;
using DateTools_ = LocalTime;

TEST_F(Date_, ConstructedInLocalTime) {
    Date winter(2020, 0, 1, 0, 0, 0);
    // Months count from 0, so 0 is January. getDay counts from Sunday as 0, making 3 a Wednesday.
    EXPECT_EQ(winter.getTime(), 1577833200000.0);  // 2019-12-31 23:00 UTC
    EXPECT_EQ(winter.toString(), "2020-01-01 00:00:00");
    EXPECT_EQ(winter.getDay(), 3);

    Date summer(2021, 6, 15, 12, 30, 45);
    // Month 6 is July, in summer time, so 12:30:45 local is 10:30:45 UTC, 1626345045000 ms.
    EXPECT_EQ(summer.getTime(), 1626345045000.0);
    const int fields[] = {summer.getFullYear(), summer.getMonth(),   summer.getDate(),
                          summer.getHours(),    summer.getMinutes(), summer.getSeconds()};
    EXPECT_EQ(std::vector<int>(std::begin(fields), std::end(fields)), (std::vector<int>{2021, 6, 15, 12, 30, 45}));

    EXPECT_EQ(Date(2020, 12, 1, 0, 0, 0).toString(), "2021-01-01 00:00:00");  // month carries over
    // The epoch shows as 01:00 local in winter. -1 ms lies in the second before it, so the shown
    // second is 00:59:59.
    EXPECT_EQ(Date::fromTime(0)->toString(), "1970-01-01 01:00:00");
    EXPECT_EQ(Date::fromTime(-1)->toString(), "1970-01-01 00:59:59");
    // now is only required to be within two seconds of std::time.
    EXPECT_NEAR(Date::now()->getTime(), double(std::time(nullptr)) * 1000.0, 2000.0);
}

// mktime answers -1 both for a failure and for the last second before the epoch, whose local
// fields differ from zone to zone.
TEST_F(Date_, LastSecondBeforeTheEpochInEveryZone) {
    // Each named zone is set straight into TZ, and TearDown restores the saved value afterwards.
    // Rebuilding -1000 ms from its own local fields must give -1000 again, not an error.
    for (const char* zone : {"Europe/Berlin", "Asia/Tokyo", "UTC", "America/New_York"}) {
        setenv("TZ", zone, 1);
        tzset();
        const auto before = Date::fromTime(-1000);
        const Date rebuilt(before->getFullYear(), before->getMonth(), before->getDate(), before->getHours(),
                           before->getMinutes(), before->getSeconds());
        EXPECT_EQ(rebuilt.getTime(), -1000.0) << zone;
    }
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // In Berlin, 00:59:59 on 1970-01-01 is one second before the UTC epoch.
    EXPECT_EQ(Date(1970, 0, 1, 0, 59, 59).getTime(), -1000.0);
}

TEST_F(Date_, FromStringFormats) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {{"2020-02-29 23:59:58", "2020-02-29 23:59:58"},
                          {"2020-02-29", "2020-02-29 00:00:00"},
                          {"1999-12-31 00:00:00", "1999-12-31 00:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(Date::fromString(c.text)->toString(), c.shown) << c.text;
    // A time with no date is read as that span from the epoch: 1 h 2 min 3 s is 3723000 ms, not
    // shifted by the zone.
    EXPECT_EQ(Date::fromString("01:02:03")->getTime(), 3723000.0);

    // Each rejection quotes the input after the fixed prefix. The list covers wrong separators,
    // short fields, out-of-range fields and days a month lacks, such as 2021-02-29 and 2020-04-31.
    for (const char* bad : {"", "2020-1-01", "2020-01-01T00:00:00", "20:00", "2a:00:00", "2020/01/01", "2020-00-10",
                            "abcdefghij", "2020-13-01", "2021-02-29", "2020-04-31", "2020-99-99 99:99:99",
                            "2020-01-01 24:00:00", "12:60:00", "00:00:60"})
        EXPECT_EQ(errorText([&] { Date::fromString(bad); }), std::string("Invalid date format : ") + bad) << bad;
    EXPECT_NE(errorText([] { Date::fromString(String()); }), "");
    // A NaN time, a time too large to show and a year of two billion must each fail.
    EXPECT_NE(errorText([] { Date::fromTime(NAN); }), "");
    EXPECT_NE(errorText([] { Date::fromTime(1e300); }), "");
    EXPECT_NE(errorText([] { Date(2000000000, 0, 1, 0, 0, 0); }), "");
}

TEST_F(DateTools_, FormatDirectives) {
    Date d(2021, 6, 4, 9, 5, 7);  // a Sunday
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // 2021-07-04 is day 185: 181 days from January to June, plus 4. %e and %k pad with a space, %u
    // gives Sunday as 7, and %w gives it as 0.
    const Case cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2021-07-04 09:05:07"},
        {"%a %A %b %B %h", "Sun Sunday Jul July Jul"},
        {"%C %y %e %j", "20 21  4 185"},
        {"%D %F %T %R", "07/04/21 2021-07-04 09:05:07 09:05"},
        {"%I %l %p %r", "09  9 AM 09:05:07 AM"},
        {"%k|%u|%w|%%|%n|%t", " 9|7|0|%|\n|\t"},
        {"%s", "1625382307"},
        {"plain text", "plain text"},
    };
    // %s gives seconds since the epoch: 1625382307 is 07:05:07 UTC, two hours before the local
    // 09:05:07.
    for (const auto& c : cases) EXPECT_EQ(DateTools::format(d, c.pattern), c.expected) << c.pattern;
    // 13:00 is 1 PM on the 12-hour clock, and the next line expects midnight as 12 AM.
    EXPECT_EQ(DateTools::format(Date(2021, 0, 1, 13, 0, 0), "%I %l %p %a %B"), "01  1 PM Fri January");
    EXPECT_EQ(DateTools::format(Date(2021, 0, 1, 0, 0, 0), "%I %l %p"), "12 12 AM");

    // An unknown directive must be named in the error, and a lone % at the end fails too.
    EXPECT_NE(errorText([&] { DateTools::format(d, "%Q"); }).find("%Q"), std::string::npos);
    EXPECT_NE(errorText([&] { DateTools::format(d, "100%"); }), "");
}

TEST_F(DateTools_, ArithmeticAndMonthLengths) {
    struct Month {
        int year, month, days;
    };
    // Month 1 is February. 1900 is not a leap year, being a century not divisible by 400, while
    // 2000 is.
    const Month months[] = {{2020, 1, 29}, {2021, 1, 28}, {1900, 1, 28}, {2000, 1, 29},
                            {2021, 0, 31}, {2021, 3, 30}, {2021, 11, 31}};
    for (const auto& m : months)
        EXPECT_EQ(DateTools::getMonthDays(Date(m.year, m.month, 1, 0, 0, 0)), m.days) << m.year << "-" << m.month;

    struct Utc {
        int y, mo, d, h, mi, s;
        double ms;
    };
    // makeUtc ignores the local zone and carries months over. Month 12 of 2020 is 2021-01-01, and
    // month -1 of 2021 is 2020-12-01.
    const Utc utc[] = {{1970, 0, 1, 0, 0, 0, 0},
                       {2000, 1, 29, 12, 0, 0, 951825600000.0},
                       {2020, 12, 1, 0, 0, 0, 1609459200000.0},
                       {1969, 11, 31, 23, 59, 59, -1000},
                       {2021, -1, 1, 0, 0, 0, 1606780800000.0}};
    for (const auto& u : utc) EXPECT_EQ(DateTools::makeUtc(u.y, u.mo, u.d, u.h, u.mi, u.s), u.ms) << u.y << "-" << u.mo;

    double span = DateTools::days(1) + DateTools::hours(2) + DateTools::minutes(3) + DateTools::seconds(4) + 5;
    // 86400000 + 7200000 + 180000 + 4000 + 5 ms is 93784005.
    EXPECT_EQ(span, 93784005.0);
    auto parts = DateTools::parse(span);
    // parse splits the span back into named units, and make adds them up again to the same span.
    EXPECT_EQ(toString(Dynamic(parts)),
              toString(Dynamic(makeAnon({{"ms", 5}, {"seconds", 4}, {"minutes", 3}, {"hours", 2}, {"days", 1}}))));
    EXPECT_EQ(DateTools::make(Dynamic(parts)), span);

    // A day after the spring change is 23 hours of the clock later.
    Date before(2021, 2, 27, 12, 0, 0);
    // 2021-03-28 is the last Sunday of March, when this rule moves the clock forward. Adding 24
    // hours to noon therefore shows 13:00.
    EXPECT_EQ(DateTools::delta(before, DateTools::days(1))->toString(), "2021-03-28 13:00:00");
}

TEST_F(Date_, ReachableByName) {
    Class* date = Class::resolve("Date");
    Class* tools = Class::resolve("DateTools");
    ASSERT_TRUE(date && tools);
    const Dynamic args[] = {2020, 0, 1};  // hours, minutes and seconds left out read as 0
    Dynamic d = date->construct(args);
    EXPECT_EQ(toString(d), "2020-01-01 00:00:00");
    EXPECT_EQ(callMethod(d, "getFullYear", {}).asInt(), 2020);
    // 2020-01-01 was a Wednesday. The following call passes a string where a Date is expected,
    // which is an error.
    EXPECT_EQ(callMethod(Dynamic(tools), "format", std::vector<Dynamic>{d, "%A"}).asString(), "Wednesday");
    EXPECT_NE(errorText([&] { callMethod(Dynamic(tools), "format", std::vector<Dynamic>{"2020", "%A"}); }), "");
    Dynamic parsed = callMethod(Dynamic(date), "fromString", std::vector<Dynamic>{"2020-01-02"});
    EXPECT_EQ(callMethod(parsed, "getDate", {}).asInt(), 2);
    // Static and member names are kept apart, so each group is looked up with its own finder.
    for (const char* name : {"now", "fromTime", "fromString"}) EXPECT_NE(date->findStatic(name), nullptr) << name;
    for (const char* name : {"getTime", "getFullYear", "getMonth", "getDate", "getDay", "getHours", "getMinutes",
                             "getSeconds", "toString"})
        EXPECT_NE(date->findMember(name), nullptr) << name;
    for (const char* name :
         {"format", "delta", "getMonthDays", "make", "makeUtc", "parse", "seconds", "minutes", "hours", "days"})
        EXPECT_NE(tools->findStatic(name), nullptr) << name;
}

}  // namespace
