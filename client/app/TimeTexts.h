#pragma once

#include <QString>

#include <cstdint>

// Time labels of lists and views; times in ms since 1970, shown in local time.

// Relative to today: "9:05" today, "yesterday" (translated) the day before in
// the same month, "3-7" another day of this year, "2017-3-7" another year.
QString timeText(int64_t ms);
// "2018-01-25 09:05".
QString formatDateTimeMinutes(int64_t ms);
