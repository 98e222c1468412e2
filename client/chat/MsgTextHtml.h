#pragma once

#include "client/framework/OutsideHtml.h"

#include <QString>

#include <string>

// Stored message text (UTF-8, "\n" line breaks, "[name]" emoticon codes) as
// HTML for the views: line feeds become "<br>", blanks "&nbsp;", "&", "<"
// and ">" their entities, and known emoticon codes RichCore's image
// fragment; an unknown code, and every code after the first
// kOutsidePictureCap pictures, stays as typed.
QString plainTextToHtml(const std::string& text);
// The same for one piece of a text written in pieces: pictures is what the
// whole text has left, and goes down by the pictures of this piece.
QString plainTextToHtml(const std::string& text, int& pictures);
// Only the known emoticon codes replaced; for text that is HTML already.
QString emoticonCodesToHtml(const std::string& text);
