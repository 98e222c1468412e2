#include "richcore/text/RichTags.h"

namespace RichTags {

const char* const kParagraph =
    "<p style=\"margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px;"
    "-qt-block-indent:0; text-indent:0px;\">";

std::string imageTag(const std::string& path)
{
    return "<img src=\"" + path + "\"/>";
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
    return "<div id=\"title_div\"><h1 id=\"title\">" + title + "</h1><span id=\"sender\">" + sender +
           "</span><span id=\"date\">" + date + "</span></div>";
}

} // namespace RichTags
