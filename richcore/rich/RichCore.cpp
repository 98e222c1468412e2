/*
 * Puts locking and parameter checks around the shared state and hands the work to its parsers and
 * emoticon table. Pasted HTML goes through startPaste, which stores the callback and copies out
 * what the parse needs, so that pictures can download without holding the state's mutex. Editor
 * calls share one parser and hold that mutex from start to end. Results stay in the state until
 * the next parse, where lastResults finds them through lastParser.
 */
#include "richcore/rich/RichCore.h"

#include "richcore/rich/RichCoreState.h"
#include "richcore/rich/RichTextParser_VKQ.h"
#include "richcore/text/LeadingNumber.h"
#include "richcore/text/RichTags.h"

#include <climits>
#include <mutex>

namespace {

RichCoreState& state()
{
    return RichCoreState::instance();
}

const EmoticonCache* table()
{
    return state().table.get();
}

using Lock = std::lock_guard<std::mutex>;

// The parse calls of pasted HTML store the callback and make the shared
// rich-text parser the last one; false before Init and for a paste too long.
// The sink and download folder of the parse are copied out.
bool startPaste(const std::string& html, RichCore::ParseCallback callback, int64_t context, ParseSink& sink,
                std::string& folder)
{
    RichCoreState& s = state();
    Lock lock(s.mutex);
    // Checked before anything is stored, so a refused paste keeps the earlier callback and last
    // parser. A paste of exactly 2 << 20 = 2,097,152 bytes still passes.
    if (!s.initialised() || html.size() > RichCore::kMaxPastedHtml)
        return false;
    s.sink.callback = callback;
    s.sink.context = context;
    s.lastParser = s.richParser.get();
    sink = s.sink;
    folder = s.downloadFolder;
    return true;
}

// The results GetText and GetBody give.
void lastResults(std::string* text, std::string* body)
{
    RichCoreState& s = state();
    Lock lock(s.mutex);
    if (!s.lastParser)
        return;
    // Another thread may be in the middle of a body-mode parse, which does not hold this mutex, so
    // the paste results are read from the copies ParseHtml2 published and not from the parser
    // itself.
    const bool paste = s.lastParser == s.richParser.get();
    if (text)
        *text = paste ? s.pasteText : s.lastParser->text();
    if (body)
        *body = paste ? s.pasteBody : s.lastParser->body();
}

} // namespace

namespace RichCore {

bool Init(const std::string&, const std::string& emoPath)
{
    // Each part is made only when it is still null, which keeps existing parsers, and pointers
    // into the table, valid over repeated calls. The table comes before the editor parser, which
    // is constructed from it.
    RichCoreState& s = state();
    Lock paste(s.pasteMutex);
    Lock lock(s.mutex);
    if (!s.table)
        s.table = std::make_unique<EmoticonCache>(emoPath);
    if (!s.richParser)
        s.richParser = std::make_unique<RichTextParser>(s.pasteSink, s.downloadFolder);
    if (!s.editorParser)
        s.editorParser = std::make_unique<RichTextParser_VKQ>(s.sink, s.downloadFolder, *s.table);
    return true;
}

bool SetCachePath(const std::string& folder)
{
    RichCoreState& s = state();
    // The shared rich-text parser reads downloadFolder by reference while it downloads, so the
    // change waits for a running body-mode parse to end.
    Lock paste(s.pasteMutex);
    Lock lock(s.mutex);
    s.downloadFolder = folder;
    return false;
}

bool ParseHtml(const std::string& html, ParseCallback callback, int64_t context, bool emoticonsOnly)
{
    ParseSink sink;
    std::string folder;
    if (!startPaste(html, callback, context, sink, folder))
        return false;
    // A parser of its own, working on copies of sink and folder, lets several rebuilds run at once
    // and calls the callback with no lock held.
    RichTextParser parser(sink, folder);
    parser.rebuild(html, emoticonsOnly);
    sink.report(kRebuiltHtml, parser.text());
    return true;
}

bool ParseHtml2(std::string& body, const std::string& html, ParseCallback callback, int64_t context)
{
    RichCoreState& s = state();
    // Held for the whole parse, since the parser and pasteSink are shared. The callback runs under
    // it and therefore must not call ParseHtml2, Init or SetCachePath, which would wait for the
    // same mutex.
    Lock paste(s.pasteMutex);
    std::string folder;
    if (!startPaste(html, callback, context, s.pasteSink, folder))
        return false;
    s.richParser->rewriteBody(html);
    body = s.richParser->body();
    // Taken only after the parse: startPaste has to lock this mutex itself, and other calls would
    // otherwise stall for as long as the downloads take.
    Lock lock(s.mutex);
    s.pasteText = s.richParser->text();
    s.pasteBody = body;
    return true;
}

bool SetCustomHead(const std::string& title, const std::string& sender, const std::string& date)
{
    Lock lock(state().mutex);
    if (!state().initialised())
        return false;
    // The head stays set for every later document until it is replaced.
    state().editorParser->setHead(title, sender, date);
    return true;
}

bool ParseHtml_VKQ(const std::string& html)
{
    RichCoreState& s = state();
    // Can be held throughout, as the editor parser looks up local files only and downloads
    // nothing.
    Lock lock(s.mutex);
    if (!s.initialised())
        return false;
    s.lastParser = s.editorParser.get();
    s.editorParser->convertDocument(html);
    return true;
}

bool GetText(std::string& text)
{
    lastResults(&text, nullptr);
    return false;
}

bool GetBody(std::string& body)
{
    lastResults(nullptr, &body);
    return false;
}

bool GetEChVector(TextPairs& emoticons)
{
    Lock lock(state().mutex);
    if (!state().initialised())
        return false;
    emoticons = state().editorParser->emoticons();
    return true;
}

bool GetImageVector(TextPairs& images)
{
    Lock lock(state().mutex);
    if (!state().initialised())
        return false;
    images = state().editorParser->images();
    return true;
}

bool EChTextFromBody(const std::string& body, std::string& text)
{
    Lock lock(state().mutex);
    if (!state().initialised())
        return true;
    // Uses the same parser as ParseHtml_VKQ and overwrites its text, emoticon and image lists, so
    // the getters have to be called before this.
    state().editorParser->convertToText(body);
    text = RichTags::kParagraph + state().editorParser->text() + "</p>";
    return true;
}

bool HtmlFromBody(std::string& html, const std::string& body, const TextPairs& images)
{
    Lock lock(state().mutex);
    if (!state().initialised())
        return false;
    // Clears the parser's earlier results too, as in EChTextFromBody.
    state().editorParser->restore(body, images);
    html = state().editorParser->body();
    return true;
}

const EMOSTRUCT* EChStructFromIndex(int index)
{
    return table() ? table()->getEmoByIndex(index) : nullptr;
}

bool IsClassicECh(const std::string& id)
{
    // The comparison is inclusive: with 100 classic emoticons, 100 is classic and 101 is not.
    return table() && leadingNumber(id.c_str(), INT_MAX) <= table()->getClassicCount();
}

std::string EChPathFromName(const std::string& text)
{
    return table() ? table()->getPathFromName(text) : std::string();
}

std::string EChPathFromId(const std::string& id)
{
    return table() ? table()->getPathFromId(id) : std::string();
}

const EMOSTRUCT* getClassicPtr()
{
    return table() ? table()->getClassicPtr() : nullptr;
}

const EMOSTRUCT* getOtherPtr()
{
    return table() ? table()->getOtherPtr() : nullptr;
}

int getClassicCount()
{
    return table() ? table()->getClassicCount() : 0;
}

int getOtherCount()
{
    return table() ? table()->getOtherCount() : 0;
}

} // namespace RichCore
