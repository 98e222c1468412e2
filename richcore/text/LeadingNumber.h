#pragma once

// The value of the decimal digits at the start of text, 0 when there are
// none; a value above limit gives limit + 1.
long long leadingNumber(const char* text, long long limit);
