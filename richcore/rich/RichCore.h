#pragma once

#include "richcore/RichCoreExport.h"
#include "richcore/RichCoreTypes.h"
#include "richcore/text/EmoticonCache.h"

#include <cstddef>
#include <cstdint>
#include <string>

// RichCore's interface: the shared emoticon table, the parsers of pasted
// HTML and of editor documents, and remote picture downloads. A parse of
// pasted HTML blocks while its pictures download, so it may run on another
// thread than the rest (the callback is called on the parsing thread); the
// calls are safe to make from several threads. All texts are UTF-8.
namespace RichCore {

// Loads the shared table from emoPath (see EmoticonCache) and makes the shared
// parsers; later calls change nothing. Always true.
RICHCORE_API bool Init(const std::string& tag, const std::string& emoPath);
// Folder for downloaded pictures, created by the first download. Always false.
RICHCORE_API bool SetCachePath(const std::string& folder);

// The most pasted HTML the two calls below take; a longer paste is refused.
constexpr size_t kMaxPastedHtml = size_t(2) << 20;

// Pasted HTML rebuilt as clean HTML, handed to callback as kind 1 after the
// parse; every picture shown is reported as kind 2 during it. With
// emoticonsOnly, pictures other than emoticon resources are left out.
// False, with no call, before Init and for HTML over kMaxPastedHtml.
RICHCORE_API bool ParseHtml(const std::string& html, ParseCallback callback, int64_t context,
                            bool emoticonsOnly);
// The HTML itself with each picture's tag pointing at its local file, in body;
// false, body unchanged, as for ParseHtml.
RICHCORE_API bool ParseHtml2(std::string& body, const std::string& html, ParseCallback callback,
                             int64_t context);

// Editor documents: SetCustomHead, ParseHtml_VKQ, then the four getters.
RICHCORE_API bool SetCustomHead(const std::string& title, const std::string& sender, const std::string& date);
RICHCORE_API bool ParseHtml_VKQ(const std::string& html);
// Results of the last parse call; always false, also when they copied.
RICHCORE_API bool GetText(std::string& text);
RICHCORE_API bool GetBody(std::string& body);
// (emoticon text, "[text]") once per emoticon; (image id, local path) per picture.
RICHCORE_API bool GetEChVector(TextPairs& emoticons);
RICHCORE_API bool GetImageVector(TextPairs& images);
// Short display text of a stored body, wrapped in a paragraph. Always true;
// text is left unchanged before Init.
RICHCORE_API bool EChTextFromBody(const std::string& body, std::string& text);
// Displayable HTML of a stored body and its image list.
RICHCORE_API bool HtmlFromBody(std::string& html, const std::string& body, const TextPairs& images);

// The shared table; null, false, empty or 0 before Init.
RICHCORE_API const EMOSTRUCT* EChStructFromIndex(int index);
RICHCORE_API bool IsClassicECh(const std::string& id);
RICHCORE_API std::string EChPathFromName(const std::string& text);
RICHCORE_API std::string EChPathFromId(const std::string& id);
RICHCORE_API const EMOSTRUCT* getClassicPtr();
RICHCORE_API const EMOSTRUCT* getOtherPtr();
RICHCORE_API int getClassicCount();
RICHCORE_API int getOtherCount();

} // namespace RichCore
