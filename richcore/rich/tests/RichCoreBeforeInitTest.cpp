/*
 * Calls the RichCore functions while no Init has run in the process, and then after an Init whose
 * table gave no records. It is one long test because the state is shared by the whole process and
 * each stage builds on the one before. The strings and pairs passed as outputs start with known
 * contents, so a refused call that wrote to them would be noticed.
 */
#include "richcore/rich/RichCore.h"

#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/richcore/ParseRecorder.h"
#include "testing/richcore/ShippedTable.h"

#include <gtest/gtest.h>

#include <string>

namespace rich_core_before_init_test {

namespace {

using RichCore::TextPairs;

// One process, in order: everything before Init, then an Init whose table
// cannot be parsed, then a second Init that changes nothing.
TEST(RichCoreBeforeInitTest, answersBeforeInitThenKeepsTheFirstTable)
{
    // The steps below run only where this returns true; after an Init elsewhere in the process the
    // first half could not hold.
    if (!ovtest::inFreshProcess())
        return;
    ovtest::ParseRecorder recorder;
    std::string out = "unchanged";
    TextPairs pairs{{"a", "b"}};
    EXPECT_FALSE(RichCore::ParseHtml("<img src=':/Res/FaceMgr/em/001.png'>x", ovtest::ParseRecorder::callback,
                                     recorder.context(), false));
    EXPECT_FALSE(RichCore::ParseHtml2(out, "x", ovtest::ParseRecorder::callback, recorder.context()));
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_FALSE(RichCore::ParseHtml_VKQ("<body>x</body>"));
    EXPECT_FALSE(RichCore::SetCustomHead("T", "S", "D"));
    EXPECT_FALSE(RichCore::GetText(out));
    EXPECT_FALSE(RichCore::GetBody(out));
    EXPECT_FALSE(RichCore::GetEChVector(pairs));
    EXPECT_FALSE(RichCore::GetImageVector(pairs));
    // Reports success before Init, unlike the bool calls around it, yet writes nothing: the check
    // of out below covers this call too.
    EXPECT_TRUE(RichCore::EChTextFromBody("<body>x</body>", out));
    EXPECT_FALSE(RichCore::HtmlFromBody(out, "<body>x</body>", pairs));
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(pairs.size(), 1u);
    EXPECT_EQ(RichCore::EChStructFromIndex(0), nullptr);
    EXPECT_FALSE(RichCore::IsClassicECh("001"));
    EXPECT_EQ(RichCore::EChPathFromName("微笑"), "");
    EXPECT_EQ(RichCore::EChPathFromId("001"), "");
    EXPECT_EQ(RichCore::getClassicPtr(), nullptr);
    EXPECT_EQ(RichCore::getOtherPtr(), nullptr);
    EXPECT_EQ(RichCore::getClassicCount(), 0);
    EXPECT_EQ(RichCore::getOtherCount(), 0);
    EXPECT_FALSE(RichCore::SetCachePath("/tmp"));

    ovtest::TempDir dir;
    const std::string broken = dir.file("emo.dat");
    // Neither clasic nor face is closed, so the parser gives up and even the complete em element
    // is not taken. Init still returns true, and HTML can be parsed without emoticons.
    ovtest::writeFile(broken, "<face><clasic size=\"1\"><em id=\"001\">微笑</em>");
    EXPECT_TRUE(RichCore::Init("test", broken));
    EXPECT_EQ(RichCore::getClassicCount(), 0);
    EXPECT_EQ(RichCore::EChStructFromIndex(0), nullptr);
    EXPECT_TRUE(RichCore::ParseHtml("<p>x</p>", ovtest::ParseRecorder::callback, recorder.context(), false));
    EXPECT_EQ(recorder.texts(1).size(), 1u);

    // This table does hold 微笑, so the empty answer below shows that the second Init did not load
    // it.
    EXPECT_TRUE(RichCore::Init("test", ovtest::shippedEmoticonTable()));
    EXPECT_EQ(RichCore::getClassicCount(), 0);
    EXPECT_EQ(RichCore::EChPathFromName("微笑"), "");
}

} // namespace

} // namespace rich_core_before_init_test
