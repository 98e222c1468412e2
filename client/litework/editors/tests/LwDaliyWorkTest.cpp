// The daily-log editor's exchange with its page: the script string that
// carries the template, the page's answer read into the work, and the work
// built for posting.
#include "client/litework/editors/LwDaliyWork.h"

#include "core/litework/LwRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace lw_daliy_work_test {

namespace {

// One result string of the page and the three fields expected from it; name becomes the end of the
// test's name.
struct AnswerCase {
    const char* name;
    QString result;
    std::string title, summary, content;
};

class LwDaliyWorkAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(LwDaliyWorkAnswerTest, readsTheAnswer)
{
    const AnswerCase& c = GetParam();
    const LwDaliyWork::PageAnswer answer = LwDaliyWork::readAnswer(c.result);
    EXPECT_EQ(answer.title, c.title);
    EXPECT_EQ(answer.summary, c.summary);
    EXPECT_EQ(answer.content, c.content);
}

// In the first case the quotes are escaped twice: JSON decoding turns \\\" into \" and readAnswer
// then makes it a plain quote. Missing members give empty strings while the others are kept. Text
// that is not JSON, an array and a null string give an empty answer rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Answers, LwDaliyWorkAnswerTest,
    ::testing::Values(
        AnswerCase{"escapedAttributeQuotesBecomePlain",
                   R"({"name":"工作周报","summary":"今日\n完成","html":"<body><div style=\\\"color:#2888E2\\\">◆ 今日</div><p>完成</p></body>"})",
                   "工作周报", "今日\n完成",
                   R"(<body><div style="color:#2888E2">◆ 今日</div><p>完成</p></body>)"},
        AnswerCase{"missingMembersAreEmpty", R"({"name":"日报"})", "日报", "", ""},
        AnswerCase{"notJson", "TypeError: logAreas is undefined", "", "", ""},
        AnswerCase{"emptyObject", "{}", "", "", ""},
        AnswerCase{"arrayIsNoAnswer", R"(["name","html"])", "", "", ""},
        AnswerCase{"noAnswerAtAll", QString(), "", "", ""}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(LwDaliyWorkTest, theTemplateTextReachesInitFunAsOneStringUnchanged)
{
    // Combines quotes, a backslash, a closing script tag and both Unicode line separators in one
    // template text.
    const QString text = QString::fromUtf8(
        R"({"name":"周报'); document.title='x'; ('","layout":[{"summary":"a\"b\\c</script>)") +
        QChar(0x2028) + QChar(0x2029) + QStringLiteral("\"}]}");
    // The added spaces and line break are absent from the text expected below, so initScript has
    // to trim the ends.
    const QString script = LwDaliyWork::initScript(("  " + text + "\n").toStdString());
    ASSERT_TRUE(script.startsWith("initFun(\"")) << script.toStdString();
    ASSERT_TRUE(script.endsWith("\");")) << script.toStdString();
    // Nothing ends the string early: no bare quote, no raw line separator.
    const QString literal = script.mid(8, script.size() - 10);
    // The slice above drops the 8 characters of initFun( and the 2 of ); and this one drops the
    // enclosing quotes.
    const QString inside = literal.mid(1, literal.size() - 2);
    // Matches a quote after an even number of backslashes, zero included, as that one would end
    // the string: \" passes, \\" would be caught.
    EXPECT_FALSE(inside.contains(QRegularExpression(R"((^|[^\\])(\\\\)*")")));
    EXPECT_FALSE(literal.contains(QChar(0x2028)) || literal.contains(QChar(0x2029)));
    // Wrapped in brackets because a JSON document needs an array or object at the top; parsing it
    // back must give the same text.
    const QJsonDocument parsed = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    ASSERT_TRUE(parsed.isArray());
    EXPECT_EQ(parsed.array().at(0).toString(), text);
    EXPECT_EQ(LwDaliyWork::parseScript(), "parseHtmL2Json();");
}

TEST(LwDaliyWorkTest, aNewLogIsSendingReadAndSentToTheOthersOnly)
{
    Orvan::FileInfo file;
    file.id = 7;
    file.file_name = "plan.pdf";
    file.finished = 1;
    // Includes the author, 10. The map is ordered by id, so removing the author leaves 20 and 30
    // in that order.
    const std::map<uint32_t, std::string> recipients{{30, "王磊"}, {10, "张伟"}, {20, "李娜"}};
    const LWCORE::LW_ARTICLE_DATA work = LwDaliyWork::makeWork(
        R"({"name":"日报","summary":"s","html":"<p class=\\\"x\\\">h</p>"})", recipients, 10, {file});
    EXPECT_EQ(work.type, 2);
    EXPECT_EQ(work.sendstate, 1);
    EXPECT_TRUE(work.isread);
    EXPECT_EQ(work.from, "pc");
    EXPECT_EQ(work.creatorid, 10u);
    EXPECT_GT(work.ctime, 0);
    EXPECT_EQ(work.workid, 0);
    // The local id is 32 upper-case hexadecimal digits without dashes or braces, while workid is
    // still 0.
    EXPECT_TRUE(QString::fromStdString(work.myworkid).contains(QRegularExpression("^[0-9A-F]{32}$")));
    EXPECT_EQ(work.title, "日报");
    EXPECT_EQ(work.summary, "s");
    EXPECT_EQ(work.html, R"(<p class="x">h</p>)");
    EXPECT_EQ(work.sendscope, (std::vector<uint32_t>{20, 30}));
    ASSERT_EQ(work.files.size(), 1u);
    EXPECT_EQ(work.files[0].id, 7);
    EXPECT_TRUE(work.faces.empty() && work.imgs.empty());
    EXPECT_EQ(work.orgid, 0u);

    // A broken answer still gives a log, without title and body; each log its own id.
    const LWCORE::LW_ARTICLE_DATA other = LwDaliyWork::makeWork("null", {}, 10, {});
    // The text null is valid JSON but no object, so the title, body and summary stay empty.
    EXPECT_TRUE(other.title.empty() && other.html.empty() && other.summary.empty());
    EXPECT_TRUE(other.sendscope.empty());
    EXPECT_NE(other.myworkid, work.myworkid);
}

} // namespace

} // namespace lw_daliy_work_test
