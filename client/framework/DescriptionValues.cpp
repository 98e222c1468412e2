/*
 * Turns attribute text into numbers, flags and colours; unreadable input gives a default, not an
 * error. Single numbers and lists share clampedNumber. It hands back where it stopped, so that the
 * list reader can go on from there.
 */
#include "client/framework/DescriptionValues_p.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace DescriptionValues {

namespace {

int32_t clampedNumber(const char* text, const char** end)
{
    char* stop = nullptr;
    const long long value = std::strtoll(text, &stop, 10);
    *end = stop;
    // strtoll saturates at the 64-bit limits, so longer digit runs clamp too: "99999999999" gives
    // 2147483647.
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

template <size_t N> std::array<int32_t, N> numbers(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* at = bytes.constData();
    std::array<int32_t, N> values{};
    for (size_t i = 0; i < N && *at; ++i) {
        values[i] = clampedNumber(at, &at);
        // A field without digits leaves the position unmoved, so this step also guarantees
        // progress: "5,,7" gives 5, 0, 7.
        if (*at)
            ++at; // the separator
    }
    return values;
}

} // namespace

int32_t number(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* end = nullptr;
    return clampedNumber(bytes.constData(), &end);
}

std::array<int32_t, 4> fourNumbers(const QString& text)
{
    return numbers<4>(text);
}

std::array<int32_t, 2> twoNumbers(const QString& text)
{
    return numbers<2>(text);
}

bool flag(const QString& text)
{
    return text != QLatin1String("0");
}

QColor colour(const QString& text)
{
    if (!text.startsWith('#'))
        return QColor();
    uint32_t value = 0;
    for (int i = 1; i < text.size(); ++i) {
        const char c = text[i].toLatin1();
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Past eight digits the first ones shift out: "#123456789" gives 0x23456789.
        value = (value << 4) | digit;
    }
    return QColor::fromRgba(value);
}

} // namespace DescriptionValues
