// RichCore's parsers under arbitrary bytes, called as the readers call them on
// a received body: HTML to text, a stored body back to HTML, pasted HTML
// rebuilt and rewritten, and an editor document converted. No download
// folder is set, so remote pictures are never fetched. Every reported text
// must be whole, a body without tags comes back from HtmlFromBody as it was,
// and pasted text without angle brackets never comes back holding one, in
// the rebuilt HTML or in the short display text: text never becomes a tag.

#include "richcore/rich/RichCore.h"
#include "richcore/text/RichTags.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string g_rebuilt;

void reported(int kind, const char* text, int length, int64_t)
{
    if ((kind != RichCore::kRebuiltHtml && kind != RichCore::kImagePath) || !text || length < 0 ||
        text[length] != 0)
        __builtin_trap();
    if (kind == RichCore::kRebuiltHtml)
        g_rebuilt.assign(text, size_t(length));
}

// The display text's own paragraph around what came from the input.
std::string insideParagraph(const std::string& text)
{
    const std::string open = RichTags::kParagraph;
    return text.size() >= open.size() + 4 ? text.substr(open.size(), text.size() - open.size() - 4) : text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = RichCore::Init("fuzz", ORVAN_EMOTICON_TABLE);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const RichCore::TextPairs images = {{"7f3a", "/nonexistent/7f3a.png"}, {"[微笑]", "/nonexistent/x.png"}};
    std::string text, html, body;
    RichCore::EChTextFromBody(input, text);
    const bool plain = input.find_first_of("<>") == std::string::npos;
    if (ready && plain && insideParagraph(text).find_first_of("<>") != std::string::npos)
        __builtin_trap();
    RichCore::HtmlFromBody(html, input, images);
    if (ready && input.find('<') == std::string::npos && html != input)
        __builtin_trap();
    g_rebuilt.clear();
    RichCore::ParseHtml(input, reported, 0, size % 2 == 1);
    if (ready && plain && g_rebuilt.find_first_of("<>") != std::string::npos)
        __builtin_trap();
    RichCore::ParseHtml2(body, input, reported, 0);
    RichCore::SetCustomHead("title", "sender", "date");
    RichCore::ParseHtml_VKQ(input);
    RichCore::TextPairs emoticons, pictures;
    RichCore::GetText(text);
    RichCore::GetBody(body);
    RichCore::GetEChVector(emoticons);
    RichCore::GetImageVector(pictures);
    return 0;
}
