/*
 * Adds up decimal digits one by one and stops at the first value past the limit.
 */
#include "richcore/text/LeadingNumber.h"

long long leadingNumber(const char* text, long long limit)
{
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > limit)
            return limit + 1;
    }
    return value;
}
