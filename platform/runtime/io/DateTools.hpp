#pragma once
// Date arithmetic and formatting ("DateTools"). Durations are milliseconds as floats; day and
// month names are English whatever the locale.
#include "runtime/core/Containers.hpp"
#include "runtime/io/Date.hpp"

namespace rt {

class DateTools : public Object {
    RT_CLASS(DateTools)
public:
    // strftime-like: %a %A %b %B %C %d %D %e %F %h %H %I %j %k %l %m %M %n %p %r %R %s %S %t %T
    // %u %w %y %Y %%. An unknown directive is an error.
    static String format(const Date& d, const String& pattern);
    static Ref<Date> delta(const Date& d, double milliseconds);
    static int getMonthDays(const Date& d);
    // A record {ms, seconds, minutes, hours, days} as milliseconds.
    static double make(const Dynamic& parts);
    // Milliseconds since the epoch of a UTC date (month from 0).
    static double makeUtc(int year, int month, int day, int hours, int minutes, int seconds);
    // Milliseconds split into {days, hours, minutes, seconds, ms}.
    static Ref<Anon> parse(double milliseconds);
    static double seconds(double n) { return n * 1000.0; }
    static double minutes(double n) { return n * 60.0 * 1000.0; }
    static double hours(double n) { return n * 60.0 * 60.0 * 1000.0; }
    static double days(double n) { return n * 24.0 * 60.0 * 60.0 * 1000.0; }
};

}  // namespace rt
