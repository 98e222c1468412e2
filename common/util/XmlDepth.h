#pragma once

#include <cstddef>

// Whether the elements of an XML text nest at most maxDepth deep. One pass,
// nothing allocated: comments, CDATA, processing instructions, declarations
// and quoted attribute values are skipped, and every other "<" that does not
// close an element counts as opening one, so the answer is never too low for
// a parser that recurses once per element.
bool xmlNestsWithin(const char* text, size_t length, int maxDepth);
