#pragma once

#include "richcore/text/HtmlParser.h"

// The front door of the HTML scanner: input without angle brackets is plain
// text with its character references decoded; otherwise it is scanned as HTML
// from its first "<", or from after its first ">" when that comes first.
class TextParser : public HtmlParser {
public:
    // Clears the text output first and left-trims it at the end.
    void parse(const char* data, size_t length) override;

    // Replaces named, decimal and hexadecimal character references in place.
    // Unknown names and 0 stay; values without a UTF-8 form are removed. The
    // result is read as HTML, so "<" and ">" stay references ("&lt;", "&gt;"):
    // text never turns into a tag.
    static void decodeEntities(std::string& text);
};
