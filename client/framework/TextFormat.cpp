/*
 * Formats byte counts for display and wraps text in a font tag.
 */
#include "client/framework/TextFormat.h"

#include <cstdio>

void formatByteSize(uint64_t bytes, char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return;
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    // Stops at the last unit even when the value is still 1024 or more. 1536 becomes 1.5 and
    // prints as "1KB"; 1572864 is divided twice and prints as "1.50MB".
    while (value >= 1024 && unit + 1 < sizeof(units) / sizeof(units[0])) {
        value /= 1024;
        ++unit;
    }
    if (unit >= 2)
        std::snprintf(buffer, capacity, "%.2f%s", value, units[unit]);
    else
        std::snprintf(buffer, capacity, "%d%s", static_cast<int>(value), units[unit]);
}

std::string fontTagged(const std::string& text, const std::string& size, const std::string& colour)
{
    return "<font color=\"" + colour + "\" size=\"" + size + "\">" + text + "</font>";
}
