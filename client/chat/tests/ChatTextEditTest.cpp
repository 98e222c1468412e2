// The chat input: message parts and their order, the length limit, the
// message text, mention lists, paste and drop by the data's kind, send keys,
// double click, the context menu's states, dragging, and a picture of an
// input with text, emoticons and a picture.
#include "client/chat/ChatTextEdit.h"
#include "client/app/User.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxReplyReplyObject.h"
#include "client/framework/Menu.h"
#include "client/framework/Skin.h"
#include "client/framework/UserFolders.h"
#include "richcore/rich/RichCore.h"
#include "testing/HostileInput.h"
#include "testing/ResidentPeak.h"
#include "testing/chat/ChatAccount.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/richcore/ShippedTable.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace chat_text_edit_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60631;

// One part handed on by collectMsgParts.
struct Part {
    int kind = 0;
    QString data; // kinds 2 and 6; kind 1: the segments joined
    std::vector<std::pair<int, std::string>> segments;
    std::vector<unsigned int> mentionIds;
};

// The callback given to collectMsgParts. The type behind data depends on kind: a vector of
// OrvanMsgBlock for kind 1, a QString for the other kinds seen here. Everything is copied into a
// Part, so the tests do not depend on how long the pointers stay valid. The context must be a
// vector of Part.
void collect(int kind, void* data, void* context, std::vector<unsigned int>* ids)
{
    Part part;
    part.kind = kind;
    part.mentionIds = *ids;
    if (kind == 1) {
        for (const OrvanMsgBlock& block : *static_cast<const std::vector<OrvanMsgBlock>*>(data)) {
            part.segments.emplace_back(block.kind(), block.text());
            part.data += QString::fromStdString(block.text());
        }
    } else {
        part.data = *static_cast<QString*>(data);
    }
    static_cast<std::vector<Part>*>(context)->push_back(part);
}

// The input with its paste entry reachable.
class Input : public ChatTextEdit {
public:
    using ChatTextEdit::insertFromMimeData;

    // Runs one collection and returns the parts in the order they were handed on. The flags are
    // stored only when the caller passes a place for them.
    std::vector<Part> parts(int* result = nullptr)
    {
        std::vector<Part> out;
        const int flags = collectMsgParts(&collect, &out);
        if (result)
            *result = flags;
        return out;
    }
    // textCursor() returns a copy, but inserting through it edits the document, and the input's
    // own cursor moves along with the insertion. Successive calls of these helpers therefore
    // append one after the other.
    void type(const QString& text) { textCursor().insertText(text); }
    void emoticon(const char* id)
    {
        // An emoticon is an ordinary image in the document, recognised by its path, so the path
        // must be the one RichCore gives for the id.
        textCursor().insertImage(QString::fromStdString(RichCore::EChPathFromId(id)));
    }
    void mention(uint32_t uid, const QString& name)
    {
        QTextCursor cursor = textCursor();
        mentionObject()->insertMention(cursor, uid, name, false);
    }
};

class ChatTextEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // RichCore needs its emoticon table before the tests turn ids into paths, and the account
        // must be signed in before the picture can be written and the User's settings used.
        ASSERT_TRUE(RichCore::Init("OrvanTest", ovtest::shippedEmoticonTable()));
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006631", kMe, "周明"));
        picture = QString::fromStdString(account.writePicture("input-source", 400, 200, QColor("#2888e2")));
    }
    static void TearDownTestSuite()
    {
        // Held until the end of the function, so the User is deleted after signOut() has finished.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    // The User is shared by the whole suite, so the send-key setting that a test changes is put
    // back here, also when that test fails.
    void TearDown() override { User::instance(false)->config.setSendMsgOnCtrlKey(true); }

    static QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }
    // Made absolute like the result of folderOf(), so that the two can be compared as strings.
    static QString imageFolder() { return QDir(QString::fromStdString(imageDir().string())).absolutePath(); }

    static ovtest::ChatAccount account;
    static QString picture;
    // The framework builds a new fixture object for each test, so each starts with an empty input
    // in its default modes, while account and picture are shared.
    Input input;
};

ovtest::ChatAccount ChatTextEditTest::account;
QString ChatTextEditTest::picture;

// A generated name: 32 uppercase hex digits and .png. It tells a copied or newly written picture
// from one that kept its source name.
const QRegularExpression kGuidPng(QStringLiteral("^[0-9A-F]{32}\\.png$"));

TEST_F(ChatTextEditTest, TextPictureTextGivesThreePartsInOrderWithACopyInTheImageFolder)
{
    input.type("abc");
    input.insertImage(picture);
    input.type("def");
    int flags = 0;
    const std::vector<Part> parts = input.parts(&flags);
    EXPECT_EQ(flags, ChatTextEdit::HasText | ChatTextEdit::HasObjects);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].kind, 1);
    EXPECT_EQ(parts[0].data, "abc");
    EXPECT_EQ(parts[1].kind, 6);
    EXPECT_TRUE(QFileInfo(parts[1].data).isFile());
    EXPECT_EQ(folderOf(parts[1].data), imageFolder());
    EXPECT_TRUE(kGuidPng.match(QFileInfo(parts[1].data).fileName()).hasMatch())
        << parts[1].data.toStdString();
    EXPECT_EQ(parts[2].kind, 1);
    EXPECT_EQ(parts[2].data, "def");
}

TEST_F(ChatTextEditTest, TwoEqualPicturesSideBySideAreCopiedOnce)
{
    input.insertImage(picture);
    input.insertImage(picture);
    const std::vector<Part> parts = input.parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind, 6);
    EXPECT_EQ(parts[1].kind, 6);
    // The second picture reuses the first one's copy, so both parts carry the same path although
    // two parts are sent.
    EXPECT_EQ(parts[0].data, parts[1].data);
}

TEST_F(ChatTextEditTest, APictureWhoseCopyFailsIsNotHandedOn)
{
    const QString gone = QString::fromStdString(account.writePicture("input-gone", 20, 20, Qt::red));
    input.type("x");
    input.insertImage(gone);
    // Removed after insertion but before collection, so the input still holds the picture while
    // there is no file left to copy.
    ASSERT_TRUE(QFile::remove(gone));
    input.type("y");
    const std::vector<Part> parts = input.parts();
    // The failed picture still separates the text: "x" and "y" arrive as two parts and are not
    // joined into "xy".
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].data, "x");
    EXPECT_EQ(parts[1].data, "y");
}

TEST_F(ChatTextEditTest, ClassicEmoticonsStayInTheTextAndExpressionsArePartsOfTheirOwn)
{
    input.type("a");
    input.emoticon("001");
    input.emoticon("001");
    input.type("b");
    input.emoticon("093");
    input.type("c");
    const std::vector<Part> parts = input.parts();
    // The classic emoticon 001 is written into the text as its bracketed name, so it does not
    // split the part. Expression 093 closes the text before it and goes out as kind 2, which
    // leaves "c" as a third part.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].kind, 1);
    EXPECT_EQ(parts[0].data, "a[微笑][微笑]b");
    EXPECT_EQ(parts[1].kind, 2);
    EXPECT_EQ(parts[1].data, "[地主妄想]");
    EXPECT_EQ(parts[2].data, "c");
}

TEST_F(ChatTextEditTest, LineBreaksJoinTheLinesAndAnEmptyLastLineEndsWithOne)
{
    // Typing this gives three lines, the last one empty. Joining them with line breaks gives
    // "a\nb\n", so the empty line shows as the final break. Without it, "a\nb" ends with no break.
    input.type("a\nb\n");
    std::vector<Part> parts = input.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].data, "a\nb\n");
    input.resetInput();
    input.type("a\nb");
    parts = input.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].data, "a\nb");
}

TEST_F(ChatTextEditTest, MentionsAreSegmentsAndTheirIdsGoWithEveryPart)
{
    input.type("hi ");
    input.mention(60001, "李娜");
    input.type("ok ");
    input.mention(60002, "王磊");
    input.mention(60001, "李娜");
    input.insertImage(picture);
    const std::vector<Part> parts = input.parts();
    ASSERT_EQ(parts.size(), 2u);
    // Plain text is segment kind 0 and a mention is kind 1 with its trailing blank. The two
    // adjacent mentions stay separate segments, and the repeated one is kept here because it is
    // part of the text.
    const std::vector<std::pair<int, std::string>> segments{
        {0, "hi "}, {1, "@李娜 "}, {0, "ok "}, {1, "@王磊 "}, {1, "@李娜 "}};
    EXPECT_EQ(parts[0].segments, segments);
    // 60001 is mentioned twice but listed once. The picture part carries the same ids, though the
    // mentions stand in the text part.
    const std::vector<unsigned int> ids{60001, 60002};
    EXPECT_EQ(parts[0].mentionIds, ids);
    EXPECT_EQ(parts[1].mentionIds, ids);
    EXPECT_EQ(ChatTextEdit::mentionTexts(&input), (std::vector<std::string>{"@李娜 ", "@王磊 "}));
    const std::map<unsigned int, std::string> users{{60001, "李娜"}, {60002, "王磊"}};
    EXPECT_EQ(ChatTextEdit::collectAtUsers(&input), users);
    EXPECT_TRUE(ChatTextEdit::collectAtUsers(nullptr).empty());
}

// What an input of so many counted characters plus one more object gives.
struct LimitCase {
    const char* name;
    int letters;
    const char* extra; // "emoticon", "mention", "picture", "break" or ""
    bool accepted;
};

// WithParamInterface adds the parameter to the existing fixture. The inherited suite setup and
// teardown run again for this suite, so they must cope with repeated runs in one process, and the
// shared account and picture are set anew.
class ChatTextEditLimitTest : public ChatTextEditTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ChatTextEditLimitTest, CountsTextEmoticonsAndMentionsButNotPicturesOrBreaks)
{
    const LimitCase& c = GetParam();
    input.type(QString(c.letters, QLatin1Char('x')));
    const std::string extra = c.extra;
    if (extra == "emoticon")
        input.emoticon("001");
    else if (extra == "mention")
        input.mention(60001, "李娜");
    else if (extra == "picture")
        input.insertImage(picture);
    else if (extra == "break")
        input.type("\n\n");
    int flags = 0;
    const std::vector<Part> parts = input.parts(&flags);
    // A marker value: a refused getMsgText must leave the caller's string as it was.
    QString text = "unchanged";
    EXPECT_EQ(input.getMsgText(text), c.accepted ? 0 : 1);
    if (c.accepted) {
        EXPECT_FALSE(parts.empty());
        EXPECT_EQ(flags & ChatTextEdit::OverLimit, 0);
    } else {
        // Over the limit nothing is handed on, not even the first 5000 characters.
        EXPECT_TRUE(parts.empty());
        EXPECT_EQ(flags, 1);
        EXPECT_EQ(text, "unchanged");
    }
}

// The limit is 5000 and an emoticon or mention counts as one, however long its text is. After 4999
// letters the mention makes exactly 5000 and passes; counted by the four characters of its text it
// would make 5003 and be refused.
INSTANTIATE_TEST_SUITE_P(Limit, ChatTextEditLimitTest,
                         ::testing::Values(LimitCase{"exactly5000", 5000, "", true},
                                           LimitCase{"over", 5001, "", false},
                                           LimitCase{"emoticonReaches5000", 4999, "emoticon", true},
                                           LimitCase{"emoticonPasses", 5000, "emoticon", false},
                                           LimitCase{"mentionReaches5000", 4999, "mention", true},
                                           LimitCase{"mentionPasses", 5000, "mention", false},
                                           LimitCase{"pictureCountsNothing", 5000, "picture", true},
                                           LimitCase{"breaksCountNothing", 5000, "break", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatTextEditTest, EmptyInputGivesNothing)
{
    // The context is null, and collect would write through it, so this also requires that the
    // callback is not called.
    EXPECT_EQ(input.collectMsgParts(&collect, nullptr), 0);
}

// Blanks typed around pictures: "|" stands for a picture, "~" for Shift+Enter's
// line separator; each row in both modes.
struct BlankCase {
    const char* name;
    const char* typed;
    const char* parts; // the kinds handed on, "1" text, "6" picture
    const char* text;  // the text part's text, when there is one
    int times = 1;     // typed that many times
};

class ChatTextEditBlankTest : public ChatTextEditTest, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(ChatTextEditBlankTest, BlanksAndLineBreaksAloneAreNoText)
{
    const BlankCase& c = GetParam();
    for (const bool split : {true, false}) {
        input.clear();
        input.splitParts = split;
        // Splitting at "|" gives one run more than there are pictures. "| ok " gives an empty run
        // and " ok ", so the picture comes first; " |\n \n| " gives three runs with two pictures
        // between them.
        const QStringList runs = QString::fromUtf8(c.typed).repeated(c.times).split(QLatin1Char('|'));
        for (int i = 0; i < runs.size(); ++i) {
            if (i > 0)
                input.insertImage(picture);
            input.type(QString(runs[i]).replace(QLatin1Char('~'), QChar::LineSeparator));
        }
        // Starts at -1, a value differing from the expected 0, so the check below cannot pass on a
        // leftover.
        int flags = -1;
        const std::vector<Part> parts = input.parts(&flags);
        QString kinds;
        for (const Part& part : parts) {
            kinds += QString::number(part.kind);
            if (part.kind == 1) {
                EXPECT_EQ(part.data, QString::fromUtf8(c.text)) << (split ? "split" : "whole");
            }
        }
        // Whole-text mode leaves pictures out of a text message.
        const QString expected = QString::fromUtf8(c.parts);
        // When text is expected, whole-text mode must give just "1", so "61" becomes "1". Rows
        // without text, such as "66", expect the same kinds in both modes.
        EXPECT_EQ(kinds, split || !expected.contains('1') ? expected : QStringLiteral("1"))
            << (split ? "split" : "whole");
        if (expected.isEmpty()) {
            EXPECT_EQ(flags, 0) << "as empty as an empty input";
        }
    }
}

// The long row types two blanks 3000 times. That is 6000 characters, above the limit of 5000, yet
// it must count as empty and not as too long.
INSTANTIATE_TEST_SUITE_P(Blank, ChatTextEditBlankTest,
                         ::testing::Values(BlankCase{"spaces", "   ", "", ""},
                                           BlankCase{"linesOfSpaces", " \n  \n\t\n ", "", ""},
                                           BlankCase{"lineSeparatorsAndNoBreakSpaces", "~\u00a0~ ", "", ""},
                                           BlankCase{"aLongBlankIsNotOverTheLimit", "  ", "", "", 3000},
                                           BlankCase{"blanksBetweenPictures", " |\n \n| ", "66", ""},
                                           BlankCase{"textKeepsItsBlanks", "  hi \n", "1", "  hi \n"},
                                           BlankCase{"textBesideAPicture", "| ok ", "61", " ok "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatTextEditTest, WholeTextModeSendsTheTextAloneOrAPictureAlone)
{
    input.splitParts = false;
    input.insertImage(picture);
    std::vector<Part> parts = input.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].kind, 6);

    // The picture from above is still in the input. Once there is text, the picture is left out
    // and the text goes alone.
    input.type("text");
    input.emoticon("001");
    parts = input.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].kind, 1);
    EXPECT_EQ(parts[0].data, "text[微笑]");
    EXPECT_TRUE(parts[0].mentionIds.empty());
}

TEST_F(ChatTextEditTest, MessageTextKeepsTextAroundObjectsThatGiveNothing)
{
    input.replyObject()->setFont(input.font());
    QTextCursor cursor = input.textCursor();
    // Zero means that the input holds no reply; after insertReply it must give the id of the user
    // replied to.
    EXPECT_EQ(input.replyReplyUserId(), 0u);
    input.replyObject()->insertReply(cursor, 60003, "回复 刘洋：");
    input.type("a");
    input.insertImage(picture);
    input.emoticon("093");
    input.emoticon("005");
    input.mention(60001, "李娜");
    input.type("b\n");
    QString text;
    ASSERT_EQ(input.getMsgText(text), 0);
    // The reply, the picture and expression 093 add nothing, while emoticon 005 and the mention
    // add their text. What stands between and after them must survive, including the final line
    // break.
    EXPECT_EQ(text, "a[再见]@李娜 b\n");
    EXPECT_EQ(input.replyReplyUserId(), 60003u);
}

// The files that the paste wrote into the cut-pictures folder.
QStringList cutPictures()
{
    return QDir(QString::fromStdString(cutPictDir().string())).entryList(QDir::Files);
}

TEST_F(ChatTextEditTest, PastedImageDataIsWrittenAsPngAndInserted)
{
    // Other pastes may have left files in this folder, so the new one is found by comparing the
    // listings before and after.
    const QStringList before = cutPictures();
    QMimeData data;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    data.setImageData(image);
    // Image data and HTML are offered together, and the image must win: the result is a single
    // picture part without this text.
    data.setHtml("<b>ignored</b>");
    input.insertFromMimeData(&data);

    const QStringList after = cutPictures();
    ASSERT_EQ(after.size(), before.size() + 1);
    QString written;
    for (const QString& name : after)
        if (!before.contains(name))
            written = QString::fromStdString(cutPictDir().string()) + "/" + name;
    EXPECT_TRUE(kGuidPng.match(QFileInfo(written).fileName()).hasMatch());
    EXPECT_EQ(QImage(written).size(), QSize(30, 20));
    const std::vector<Part> parts = input.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].kind, 6);
}

// One clipboard content and what the input does with it.
struct PasteCase {
    const char* name;
    std::function<void(QMimeData&)> fill;
    QString inserted; // the input's plain text afterwards
    bool files;       // pasteFiles emitted
};

TEST_F(ChatTextEditTest, PasteTakesTheFirstMatchingKindOfData)
{
    const std::vector<PasteCase> cases{
        {"localFiles",
         [](QMimeData& d) {
             d.setUrls({QUrl("file:///tmp/a.txt"), QUrl("file:///tmp/b.txt")});
         },
         "", true},
        {"webLink",
         [](QMimeData& d) {
             // Web addresses are URLs too but not local files, so this must end as pasted text and
             // not as a pasteFiles signal.
             d.setUrls({QUrl("https://example.org/page")});
             d.setText("https://example.org/page");
         },
         "https://example.org/page", false},
        {"wordProcessor",
         [](QMimeData& d) {
             // The same words come in three formats. They must go in once, as text.
             d.setHtml("<p><b>bold</b> words</p>");
             d.setText("bold words");
             d.setData("text/rtf", "{\\rtf1 bold words}");
         },
         "bold words", false},
        {"plainText", [](QMimeData& d) { d.setText("plain"); }, "plain", false},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        input.resetInput();
        QSignalSpy files(&input, &ChatTextEdit::pasteFiles);
        QMimeData data;
        c.fill(data);
        input.insertFromMimeData(&data);
        EXPECT_EQ(input.toPlainText(), c.inserted);
        EXPECT_EQ(files.count(), c.files ? 1 : 0);
        // The count is checked again because EXPECT_EQ does not stop the test, and at(0) on an
        // empty spy would be out of range.
        if (c.files && files.count() == 1) {
            EXPECT_EQ(files.at(0).at(0).value<QList<QUrl>>().size(), 2);
        }
    }
}

TEST_F(ChatTextEditTest, PastedHtmlGoesThroughRichCore)
{
    QMimeData data;
    data.setHtml("<p>hello <b>world</b></p>");
    data.setText("hello world");
    input.insertFromMimeData(&data);
    EXPECT_EQ(input.toPlainText().trimmed(), "hello world");

    input.resetInput();
    // The same data must show the same text whether or not the HTML is rebuilt. Trimming ignores
    // blank lines that the paragraph may leave at the edges.
    input.rebuildPastedHtml = true;
    input.insertFromMimeData(&data);
    EXPECT_EQ(input.toPlainText().trimmed(), "hello world");
}

// Pasted HTML and the text the input shows afterwards.
struct HtmlPasteCase {
    const char* name;
    std::string html;
    QString text; // the clipboard's plain text
    QString shown;
    bool rebuild;
};

// Through the clipboard and Ctrl+V. Text stays text, whatever references or
// stray brackets it holds (a picture would show as an object character), and
// HTML too long for RichCore is pasted as its plain text, quickly and without
// the memory its rebuilt form would take.
TEST_F(ChatTextEditTest, PastedHtmlKeepsTextAsTextAndLongHtmlAsPlainText)
{
    // One "<div>" and "</div>" pair takes 11 characters, so 11 MiB divided by 11 asks for
    // 1,048,576 nested pairs, about 11 MiB of HTML around one word.
    const std::string divs = ovtest::nested("<div>", "</div>", (11u << 20) / 11, "hello");
    const std::vector<HtmlPasteCase> cases{
        {"referencedTag", "&lt;img src=\"/nonexistent/a.png\"&gt;", "", "<img src=\"/nonexistent/a.png\">",
         false},
        {"strayLessThan", "<<b>img src=/nonexistent/a.png>", "", "<img src=/nonexistent/a.png>", false},
        {"nestedDivsOverTheCap", divs, "hello", "hello", false},
        {"nestedDivsOverTheCapRebuilt", divs, "hello", "hello", true},
    };
    for (const HtmlPasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        input.resetInput();
        input.rebuildPastedHtml = c.rebuild;
        auto* data = new QMimeData;
        data->setHtml(QString::fromStdString(c.html));
        // The first two rows carry no plain text, so what the input shows can come from the HTML
        // alone. The long rows need it as their fallback.
        if (!c.text.isEmpty())
            data->setText(c.text);
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
        // Measured from here, after the long HTML has been built and handed to the clipboard, so
        // that the rise covers the paste itself. It must stay below 100 MiB.
        ovtest::ResidentPeak peak;
        QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
        if (ovtest::kResidentPeakMeaningful) {
            EXPECT_LT(peak.rise(), size_t(100) << 20);
        }
        EXPECT_EQ(input.toPlainText().trimmed(), c.shown);
    }
    input.rebuildPastedHtml = false;
    // The clipboard belongs to the whole process, so its contents would otherwise reach later
    // tests.
    QApplication::clipboard()->clear();
}

// A key with modifiers, the setting and what happens.
struct KeyCase {
    bool handleSendKeys;
    bool sendOnCtrl;
    Qt::KeyboardModifiers modifiers;
    bool sends;
};

TEST_F(ChatTextEditTest, EnterAndCtrlEnterFollowTheSetting)
{
    // With send keys handled, exactly one of Enter and Ctrl+Enter sends and the other breaks the
    // line. With handleSendKeys off, Enter breaks the line whatever the setting says.
    const std::vector<KeyCase> cases{
        {true, true, Qt::NoModifier, false},   {true, true, Qt::ControlModifier, true},
        {true, false, Qt::NoModifier, true},   {true, false, Qt::ControlModifier, false},
        {false, false, Qt::NoModifier, false}, {false, true, Qt::NoModifier, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handleSendKeys << c.sendOnCtrl << int(c.modifiers));
        input.resetInput();
        input.handleSendKeys = c.handleSendKeys;
        User::instance(false)->config.setSendMsgOnCtrlKey(c.sendOnCtrl);
        QSignalSpy sent(&input, &ChatTextEdit::sendMessage);
        input.type("a");
        QTest::keyClick(&input, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(sent.count(), c.sends ? 1 : 0);
        // One line was typed. A key that sends must not add a break as well, so the count stays at
        // 1; otherwise the break makes it 2.
        EXPECT_EQ(input.document()->blockCount(), c.sends ? 1 : 2);
    }
}

TEST_F(ChatTextEditTest, AtSignIsTypedThenReported)
{
    QSignalSpy at(&input, &ChatTextEdit::inputAtChat);
    QTest::keyClick(&input, Qt::Key_At, Qt::ShiftModifier);
    EXPECT_EQ(input.toPlainText(), "@");
    EXPECT_EQ(at.count(), 1);
    input.handleSendKeys = false;
    QTest::keyClick(&input, Qt::Key_At, Qt::ShiftModifier);
    // Still the one signal from before: with handleSendKeys off the sign is not reported.
    EXPECT_EQ(at.count(), 1);
}

TEST_F(ChatTextEditTest, DoubleClickShowsAPictureAndSelectsNoWord)
{
    input.resize(300, 200);
    input.show();
    input.type("word ");
    input.insertImage(picture);
    ASSERT_TRUE(ovtest::waitExposed(&input));
    QSignalSpy viewed(&input, &ChatTextEdit::viewImage);

    QTextCursor atWord(input.document());
    // Position 2 lies inside "word", where a double click in a text edit would normally select the
    // word.
    atWord.setPosition(2);
    QTest::mouseDClick(input.viewport(), Qt::LeftButton, Qt::NoModifier, input.cursorRect(atWord).center());
    EXPECT_FALSE(input.textCursor().hasSelection());
    EXPECT_EQ(viewed.count(), 0);

    QTextCursor atPicture(input.document());
    // "word " fills positions 0 to 5, so the picture is the one character between 5 and 6. A
    // cursor rectangle is just a thin bar at one position, so the click goes midway between the
    // bars on the picture's two sides.
    atPicture.setPosition(5);
    const QRect before = input.cursorRect(atPicture);
    atPicture.setPosition(6);
    const QRect after = input.cursorRect(atPicture);
    const QPoint middle((before.left() + after.left()) / 2, after.center().y());
    QTest::mouseDClick(input.viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    ASSERT_EQ(viewed.count(), 1);
    // The signal carries the path that was inserted, not that of a copy in the image folder.
    EXPECT_EQ(viewed.at(0).at(0).toString(), picture);
}

TEST_F(ChatTextEditTest, PictureOfAnInputWithTextEmoticonsAndAPicture)
{
    input.resize(480, 140);
    input.type("下午三点开会，记得带上方案 ");
    input.emoticon("001");
    input.emoticon("016");
    input.type(" 截图如下：");
    input.insertImage(picture);
    input.mention(60001, "李娜");
    input.show();
    ASSERT_TRUE(ovtest::waitExposed(&input));
    const QImage shot = input.grab().toImage();
    // The appearance is not compared with anything; the test requires that the input can be drawn
    // and the shot saved.
    EXPECT_FALSE(ovtest::saveScreenshot(shot, "chat-input").isEmpty());
}

// The enabled state of the context menu's actions at a point of the input.
struct MenuCase {
    const char* name;
    std::function<void(Input&, const QString& picture)> fill;
    bool select;               // all text selected before the click
    bool clipboard;            // text on the clipboard
    bool onPicture;            // the click lies on the picture
    // In the order in which the menu holds its actions, so adding or moving an action changes what
    // these lists must say.
    std::vector<bool> enabled; // cut, copy, paste, select all
};

TEST_F(ChatTextEditTest, ContextMenuEnablesWhatApplies)
{
    const auto text = [](Input& in, const QString&) { in.type("words"); };
    const auto pictureOnly = [](Input& in, const QString& path) { in.insertImage(path); };
    // Cut and copy need a selection or a click on a picture, paste needs clipboard content, and
    // select all needs a non-empty input. The picture row has cut and copy enabled without
    // selecting anything beforehand.
    const std::vector<MenuCase> cases{
        {"empty", [](Input&, const QString&) {}, false, false, false, {false, false, false, false}},
        {"text", text, false, true, false, {false, false, true, true}},
        {"selection", text, true, false, false, {true, true, false, true}},
        {"picture", pictureOnly, false, false, true, {true, true, false, true}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        in.resize(300, 200);
        in.show();
        ASSERT_TRUE(ovtest::waitExposed(&in));
        c.fill(in, picture);
        if (c.select)
            in.selectAll();
        if (c.clipboard)
            QApplication::clipboard()->setText("copied");
        else
            QApplication::clipboard()->clear();
        QTextCursor start(in.document());
        // Four pixels in from the first cursor position lies on the picture, the first object in
        // the input. The other point is near the lower right corner of the 300 by 200 input, away
        // from the short text.
        const QPoint at = c.onPicture ? in.cursorRect(start).topLeft() + QPoint(4, 4) : QPoint(250, 180);
        std::vector<bool> enabled;
        // Set up before the event is sent, because the menu opens and is dealt with inside
        // sendEvent. Hiding it lets that call return.
        ovtest::ModalDriver reader(&ovtest::ModalDriver::popup, [&](QWidget* menu) {
            for (QAction* action : menu->actions())
                enabled.push_back(action->isEnabled());
            menu->hide();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, in.viewport()->mapToGlobal(at));
        QApplication::sendEvent(in.viewport(), &event);
        // Tells a menu that did not open from one without actions, since both would leave the list
        // empty.
        EXPECT_TRUE(reader.acted());
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST_F(ChatTextEditTest, DragsReachTheEditOnlyWhenEnabled)
{
    QMimeData data;
    data.setText("dragged");
    for (const bool on : {false, true}) {
        input.dragEnabled = on;
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts as refused, so an accepted event afterwards can only be the work of the input.
        enter.setAccepted(false);
        QApplication::sendEvent(input.viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), on);
    }
}

} // namespace

} // namespace chat_text_edit_test
