// Parsing with the library's stream parser (which builds stanza trees) against
// raw Expat with no-op handlers, on a stream of typical message stanzas and on
// one message whose 400 KB body is 100,000 entity references (which Expat
// hands over one run each); prints the time ratios against their goal at the
// end (medians of three interleaved repetitions, the two parsers taking
// turns within each).

#include "bench/InTurns.h"
#include "bench/RatioReporter.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppStanza.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <string>

namespace {

std::string makeStream(int messages)
{
    std::string s = "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
                    "from='im.example.com' id='s1' version='1.0'>";
    for (int i = 0; i < messages; ++i) {
        s += "<message from='10001@im.example.com/pc_A1' to='10002@im.example.com' type='chat' id='msg" +
             std::to_string(i) +
             "'><action class='message' method='send' version='1.0'><body><![CDATA[Hello &amp; welcome, "
             "this is message number " +
             std::to_string(i) +
             "]]></body><time>1700000000000</time><mentions><uid>10003</uid><uid>10004</uid></mentions>"
             "</action></message>\n";
    }
    return s;
}

const std::string& typicalStream()
{
    static const std::string s = makeStream(1000);
    return s;
}

const std::string& entityStream()
{
    static const std::string s = [] {
        std::string body;
        for (int i = 0; i < 100000; ++i)
            body += "&lt;";
        return "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>"
               "<message to='10002@im.example.com' type='chat' id='m1'><body>" +
               body + "</body></message>";
    }();
    return s;
}

const std::string& stream(benchmark::State& state)
{
    return state.range(0) == 0 ? typicalStream() : entityStream();
}

void noStanza(XmppStanza*, void* u)
{
    ++*static_cast<int*>(u);
}

int parseWithLibrary(XmppCtx* ctx, const std::string& text)
{
    int count = 0;
    XmppParser* p = XmppParser_New(ctx, nullptr, nullptr, noStanza, &count);
    XmppParser_Feed(p, text.data(), text.size());
    XmppParser_Free(p);
    return count;
}

void XMLCALL rawStart(void* u, const XML_Char*, const XML_Char**)
{
    ++*static_cast<int*>(u);
}
void XMLCALL rawEnd(void*, const XML_Char*) {}
void XMLCALL rawText(void*, const XML_Char*, int) {}

int parseWithExpat(const std::string& text)
{
    int count = 0;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &count);
    XML_SetElementHandler(p, rawStart, rawEnd);
    XML_SetCharacterDataHandler(p, rawText);
    XML_Parse(p, text.data(), static_cast<int>(text.size()), 0);
    XML_ParserFree(p);
    return count;
}

// Argument 0: typical messages; 1: the entity-heavy body. The two parsers
// take turns.
void BM_Parse(benchmark::State& state)
{
    const std::string& text = stream(state);
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    orvanbench::TimeInTurns(
        state, "library", [&] { benchmark::DoNotOptimize(parseWithLibrary(ctx, text)); }, "expat",
        [&] { benchmark::DoNotOptimize(parseWithExpat(text)); });
    XmppCtx_Destroy(ctx);
}

} // namespace

BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* what = "stream parser / raw Expat time ratio";
    orvanbench::PrintAgainstGoal("typical messages", what, reporter.counterOf("BM_Parse/0", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("400 KB entity-heavy body", what, reporter.counterOf("BM_Parse/1", "ratio"),
                                 1.3);
    benchmark::Shutdown();
    return 0;
}
