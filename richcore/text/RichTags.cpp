#include "richcore/text/RichTags.h"

#include "common/util/OHelperString.h"

namespace {

// "&" first: the entities written after it stay as they are.
const char* const kEscapes[][2] = {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}};

// The text with the characters that end an attribute or a text escaped.
std::string escaped(std::string text)
{
    for (const auto& escape : kEscapes)
        OHelper::ReplaceAll(text, escape[0], escape[1]);
    return text;
}

} // namespace

namespace RichTags {

const char* const kParagraph =
    "<p style=\"margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px;"
    "-qt-block-indent:0; text-indent:0px;\">";

std::string imageTag(const std::string& path)
{
    return "<img src=\"" + escaped(path) + "\"/>";
}

std::string idTag(const std::string& id)
{
    return "<img id=\"" + id + "\"/>";
}

std::string bracketForm(const std::string& text)
{
    return "[" + text + "]";
}

std::string headBlock(const std::string& title, const std::string& sender, const std::string& date)
{
    return "<div id=\"title_div\"><h1 id=\"title\">" + escaped(title) + "</h1><span id=\"sender\">" +
           escaped(sender) + "</span><span id=\"date\">" + escaped(date) + "</span></div>";
}

} // namespace RichTags
