#pragma once

#include <QColor>

#include <array>
#include <cstdint>

class QString;

// The value syntax of window descriptions (framework-internal).
namespace DescriptionValues {

// An optional sign and decimal digits after optional white space; reading
// stops at the first other character; no digits give 0. Clamped to 32 bits.
int32_t number(const QString& text);

// Numbers each followed by exactly one separator character of any kind
// ("8,32,8,8"); missing ones read as 0.
std::array<int32_t, 4> fourNumbers(const QString& text);
std::array<int32_t, 2> twoNumbers(const QString& text);

// "0" is off; any other text, the empty one included, is on.
bool flag(const QString& text);

// "#" and hexadecimal digits, read as one 32-bit AARRGGBB value (six digits
// give alpha 0). Without the "#" the colour stays unset (invalid).
QColor colour(const QString& text);

} // namespace DescriptionValues
