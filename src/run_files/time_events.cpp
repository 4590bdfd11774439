/*
 * Writes and reads the lines of a run's time file, and turns microseconds since 1970 into UTC text
 * and back. time_line builds a line from utc_text and mark_name; read_time_line splits one at its
 * tabs and gives the pieces to read_utc, read_mark and read_mono. These check the shape of a piece
 * before they work out its value. Calendar dates go through two functions that undo each other.
 */
#include "run_files/time_events.h"

#include <cstdio>

namespace {

const char not_an_event[] = "not an event (a sample number, a tab, a UTC time, a tab, start, stop, lost, back or at,"
                            " and a tab and seconds on a steady clock)";

bool read_mark(std::string_view name, TimeMark& mark)
{
    // Compared with mark_name's own words, so reading and writing cannot drift apart; a new mark
    // must be added to this list too.
    for (TimeMark each : {TimeMark::start, TimeMark::stop, TimeMark::lost, TimeMark::back, TimeMark::at}) {
        if (name == mark_name(each)) {
            mark = each;
            return true;
        }
    }
    return false;
}

// Days since 1970-01-01 as a civil date (proleptic Gregorian), after
// Howard Hinnant's days_from_civil, in reverse.
void civil_from_days(long long days, long long& year, int& month, int& day)
{
    // Moves day 0 to 0000-03-01. With years that begin in March, a leap day is the last day of its
    // year and shifts no other month.
    days += 719468;
    // Division truncates towards zero, so negative days are lowered first to round down: -1 gives
    // era -1, not 0.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long of_era = days - era * 146097;
    const long long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    const long long day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months counted from March: day_of_year 306 gives 10, which is January, and the line below
    // makes it day 1.
    const long long shifted_month = (5 * day_of_year + 2) / 153;
    day = int(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    month = int(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    year = year_of_era + era * 400 + (month <= 2);
}

// Days since 1970-01-01 of a civil date, Howard Hinnant's days_from_civil.
long long days_from_civil(long long year, int month, int day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    const long long day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// Reads `count` digits at `at`.
bool digits(std::string_view text, std::size_t at, std::size_t count, long long& value)
{
    value = 0;
    // Nothing here checks the text's length: callers make sure that at + count lies within it.
    for (std::size_t i = at; i < at + count; ++i) {
        if (unsigned(text[i] - '0') >= 10)
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}


// Seconds with six decimals, "86.123456", as microseconds.
bool read_mono(std::string_view text, long long& mono_us)
{
    const std::size_t point = text.find('.');
    // At most 12 digits of seconds, so the microseconds stay below 10^18 and fit a long long. The
    // size asks for exactly six decimals: "86.123456" has its point at 2 and 9 characters.
    if (point == 0 || point == text.npos || point > 12 || text.size() != point + 7)
        return false;
    long long seconds = 0, micro = 0;
    if (!digits(text, 0, point, seconds) || !digits(text, point + 1, 6, micro))
        return false;
    mono_us = seconds * 1'000'000 + micro;
    return true;
}

}

std::string utc_text(long long utc_us)
{
    const long long per_day = 86'400'000'000LL;
    long long days = utc_us / per_day;
    long long in_day = utc_us % per_day;
    // A time before 1970 leaves a negative remainder: -1 becomes the last microsecond of day -1,
    // 1969-12-31T23:59:59.999999Z.
    if (in_day < 0) {
        in_day += per_day;
        --days;
    }
    long long year = 0;
    int month = 0, day = 0;
    civil_from_days(days, year, month, day);
    const long long seconds = in_day / 1'000'000;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lld.%06lldZ", year, month, day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60, in_day % 1'000'000);
    return text;
}

const char* mark_name(TimeMark mark)
{
    switch (mark) {
    case TimeMark::start: return "start";
    case TimeMark::stop: return "stop";
    case TimeMark::lost: return "lost";
    case TimeMark::back: return "back";
    case TimeMark::at: break;
    }
    return "at";
}

bool read_utc(std::string_view text, long long& utc_us)
{
    // 2026-12-17T16:58:03.123456Z
    if (text.size() != 27 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || text[19] != '.' || text[26] != 'Z')
        return false;
    long long year, month, day, hour, minute, second, micro;
    if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) || !digits(text, 11, 2, hour)
        || !digits(text, 14, 2, minute) || !digits(text, 17, 2, second) || !digits(text, 20, 6, micro))
        return false;
    static const int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // The month is checked before it indexes the table. The table allows 29 days in February, so
    // the 29th of a common year is refused apart: 1900 has none, 2000 has one. A leap second,
    // written as 60, is refused too.
    if (month < 1 || month > 12 || day < 1 || day > month_days[month - 1] || (month == 2 && day == 29 && !leap)
        || hour > 23 || minute > 59 || second > 59)
        return false;
    const long long days = days_from_civil(year, int(month), int(day));
    utc_us = ((days * 24 + hour) * 60 + minute) * 60'000'000LL + second * 1'000'000 + micro;
    return true;
}

std::string time_line(const TimeEvent& event)
{
    // An event told only on the run's clock is written at that time.
    const long long wall = event.utc_us != unknown_clock ? event.utc_us : event.time_us;
    std::string line = std::to_string(event.number) + "\t" + utc_text(wall) + "\t" + mark_name(event.mark);
    // Without a usable steady reading the field is left out with its tab, and read_time_line then
    // gives unknown_clock.
    if (event.mono_us != unknown_clock && event.mono_us >= 0) {
        char mono[40];
        std::snprintf(mono, sizeof mono, "\t%lld.%06lld", event.mono_us / 1'000'000, event.mono_us % 1'000'000);
        line += mono;
    }
    return line;
}

const char* read_time_line(std::string_view line, TimeEvent& event)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::size_t first_tab = line.find('\t');
    // Without a first tab, npos + 1 would wrap to 0 and search the line from its start again.
    const std::size_t second_tab = first_tab == line.npos ? line.npos : line.find('\t', first_tab + 1);
    // At most 18 digits, so the sum below stays under 10^18 and needs no overflow check.
    if (second_tab == line.npos || first_tab == 0 || first_tab > 18)
        return not_an_event;
    SampleNumber number = 0;
    for (std::size_t i = 0; i < first_tab; ++i) {
        if (unsigned(line[i] - '0') >= 10)
            return not_an_event;
        number = number * 10 + (line[i] - '0');
    }
    const std::size_t third_tab = line.find('\t', second_tab + 1);
    event.mono_us = unknown_clock;
    // A fault found here may leave event partly overwritten, so its fields count only when null is
    // returned. With no third tab the mark runs to the line's end and mono_us stays unknown_clock.
    if (!read_utc(line.substr(first_tab + 1, second_tab - first_tab - 1), event.utc_us)
        || !read_mark(line.substr(second_tab + 1, third_tab == line.npos ? line.npos : third_tab - second_tab - 1),
                      event.mark)
        || (third_tab != line.npos && !read_mono(line.substr(third_tab + 1), event.mono_us)))
        return not_an_event;
    event.number = number;
    event.time_us = event.utc_us;
    return nullptr;
}

