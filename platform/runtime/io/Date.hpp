#pragma once
// A point in time ("Date"), kept as milliseconds since 1970-01-01 UTC and read in local time.
#include "runtime/core/Dynamic.hpp"

namespace rt {

class Date : public Object {
    RT_CLASS(Date)
public:
    // Local time; month counts from 0; values out of range carry over (month 12 is next January).
    Date(int year, int month, int day, int hours, int minutes, int seconds);

    static Ref<Date> now();
    static Ref<Date> fromTime(double milliseconds);
    // "YYYY-MM-DD HH:MM:SS" and "YYYY-MM-DD" in local time; "HH:MM:SS" as that much time after
    // the epoch.
    static Ref<Date> fromString(const String& text);

    double getTime() const { return time_; }
    int getFullYear() const { return local().tm_year + 1900; }
    int getMonth() const { return local().tm_mon; }
    int getDate() const { return local().tm_mday; }
    int getDay() const { return local().tm_wday; }
    int getHours() const { return local().tm_hour; }
    int getMinutes() const { return local().tm_min; }
    int getSeconds() const { return local().tm_sec; }
    // The broken-down local time.
    struct tm local() const;

    String toString() const override;  // "YYYY-MM-DD HH:MM:SS"

private:
    friend struct detail::Maker;
    struct FromTime {};
    Date(FromTime, double milliseconds);
    double time_ = 0;
};

}  // namespace rt
