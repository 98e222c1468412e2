/*
 * Turns millisecond times into label texts, one relative and translated, the other a fixed local
 * date and time.
 */
#include "client/app/TimeTexts.h"

#include "common/util/OHelperTime.h"

#include <QObject>

#include <cstdio>
#include <ctime>

QString timeText(int64_t ms)
{
    return QObject::tr(OHelper::FormatRelativeTime(ms).c_str());
}

QString formatDateTimeMinutes(int64_t ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 118 and 0 print as 2018-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return QString::fromLatin1(text);
}
