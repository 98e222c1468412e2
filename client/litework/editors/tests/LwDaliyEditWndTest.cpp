// The daily-log editor on the development stack with the program's template
// page: the page laid out from the template (its text reaching the page as
// data), the log posted from the page's answer into the daily-log list,
// recipients picked, the refusals, and attachments that must finish first.
#include "client/litework/editors/LwDaliyEditWnd.h"

#include "client/chat/AddAttachmentWnd.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Skin.h"
#include "client/litework/editors/LwDaliyWork.h"
#include "client/litework/editors/tests/LwPostedWorks.h"
#include "client/litework/lists/LwDaliyModel.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/QStringPrint.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/WebScripts.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace lw_daliy_edit_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::childOf;
using ovtest::ContactsFixture;

// Installed while the globals of this file are initialized, so the contacts are in place before a
// test body runs.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;
// The bound for a script's answer and the default for processUntil, which also scales it.
const int kPageWaitMs = 60000;

// Runs the script in the page and waits (bounded) for its result.
QVariant evalJs(IWebView* view, const QString& script)
{
    // Tells a script that gave no answer in time from one whose answer is an invalid value. The
    // failure is only an EXPECT, so the caller still gets the value and goes on.
    bool done = false;
    const QVariant value = ovtest::evaluate(view, script, kPageWaitMs, &done);
    EXPECT_TRUE(done) << script.toStdString();
    return value;
}

// Turns the event loop until the condition holds or the time is up. The condition is tested once
// more at the end, so one that comes true in the last turn still counts. A condition that stays
// false makes this a plain wait.
bool processUntil(const std::function<bool()>& done, int timeoutMs = kPageWaitMs)
{
    QDeadlineTimer deadline(ovtest::scaled(timeoutMs));
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Builds a template whose name stands both in the record and inside its JSON text, so the window
// title and the page's answer can be checked against the same string.
LWCORE::DAY_TPL_ITEM weekly(const QJsonArray& layout, const QString& name = QStringLiteral("工作周报"))
{
    LWCORE::DAY_TPL_ITEM item;
    item.name = name.toStdString();
    item.json = QJsonDocument(QJsonObject{{"icon", "week"}, {"layout", layout}, {"name", name}, {"version", 3}})
                    .toJson(QJsonDocument::Compact)
                    .toStdString();
    return item;
}

// One part of the page: the summary is its heading and the size the number of rows of its text
// area, so section(1, 4, ...) gives an area of 4 rows.
QJsonObject section(int index, int size, const QString& summary)
{
    return QJsonObject{{"index", index}, {"size", size}, {"summary", summary}};
}

// Shares one signed-in user and skin across the suite, while each test gets its own editor. The
// model and the user are process-wide, so whatever a test changes in them has to be put back in
// TearDown.
class LwDaliyEditWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
    }
    // The daily-log page lists the user's own logs, as after opening them.
    void SetUp() override
    {
        // Drops the boxes recorded and the answers queued earlier, so that askedBoxes() reports
        // only what this test caused.
        MsgBoxAnswerer::instance().clear();
        // Kept for TearDown, as the model outlives the test.
        listedAuthor = LwDaliyModel::instance(true)->authorUid;
        LwDaliyModel::instance(true)->authorUid = kMe;
    }
    void TearDown() override
    {
        LwDaliyModel::instance(true)->authorUid = listedAuthor;
        // The offline test clears this flag; later tests need the user signed in again.
        User::instance(false)->loggedIn = true;
        // Tests that do not send leave the editor open.
        if (LwDaliyEditWnd* editor = LwDaliyEditWnd::instance(false))
            editor->close();
        // Closing only schedules the deletion. Delivering it here frees the shared editor now, so
        // the next test's instance(true) makes a new one instead of getting this one with its old
        // text and recipients.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(LwDaliyEditWnd::instance(false), nullptr);
    }

    // The editor shown with the template, its page laid out.
    static LwDaliyEditWnd* open(const LWCORE::DAY_TPL_ITEM& logTpl, int sections)
    {
        // Shows the editor, loads the template and polls the page until it has the expected number
        // of text areas. Before the page is ready the script gives no number and toInt() yields 0,
        // so the polling goes on; the expected count must therefore be above 0.
        LwDaliyEditWnd* editor = LwDaliyEditWnd::instance(true);
        editor->resize(900, 700);
        editor->show();
        editor->openNew(logTpl);
        const bool laidOut = processUntil(
            [editor, sections] { return evalJs(editor->view(), "logAreas.length").toInt() == sections; });
        EXPECT_TRUE(laidOut);
        return editor;
    }
    // Fills a text area from a script instead of by key events.
    static void type(LwDaliyEditWnd* editor, int area, const QString& text)
    {
        // QJsonDocument holds an array or an object, not a bare string, so the text travels as a
        // one-element array and the script takes element 0. JSON quoting keeps quotes and line
        // breaks intact: a"b becomes ["a\"b"][0].
        const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
        // The literal is put in last, so a %1 within the typed text is not replaced. Setting value
        // from a script fires no input event, hence the direct call of grow().
        evalJs(editor->view(), QString("logAreas[%1].value = %2[0]; grow(logAreas[%1]);").arg(area).arg(literal));
    }
    static void click(LwDaliyEditWnd* editor, const char* button)
    {
        QTest::mouseClick(childOf<QPushButton>(editor, button), Qt::LeftButton);
    }
    static int rows() { return LwDaliyModel::instance(true)->rowCount(); }
    // Searches from the top and returns the first row with this title, so among equal titles the
    // uppermost wins. Without a match the index is invalid, which callers test with isValid().
    static QModelIndex newestRow(const std::string& title)
    {
        LwDaliyModel* model = LwDaliyModel::instance(true);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            if (index.data(LwDaliyModel::TitleRole).toString().toStdString() == title)
                return index;
        }
        return QModelIndex();
    }
    static QString userName(uint32_t uid)
    {
        return QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(uid));
    }
    static QString typed(LwDaliyEditWnd* editor)
    {
        return evalJs(editor->view(), "logAreas[0].value").toString();
    }

    // The model's author before the test, restored in TearDown.
    uint listedAuthor = 0;
};

// Follows one log all the way: template to page, page to answer, answer to list row and posted
// work. The answer is read once by hand before sending, and the row and the work are then compared
// with it.
TEST_F(LwDaliyEditWndTest, theTemplatePageTakesTheLogAndSendingListsItAsSending)
{
    const QString page = QString::fromStdString(QtOrvanClient::instance()->GetLwLogHtmlPth());
    ASSERT_TRUE(page.endsWith("/templates/index.html")) << page.toStdString();
    LwDaliyEditWnd* editor = open(weekly({section(1, 4, "本周完成"), section(2, 2, "下周计划")}), 2);
    EXPECT_EQ(editor->windowTitle(), "创建 - 工作周报");
    // Index 1 is the heading of the second section.
    EXPECT_EQ(evalJs(editor->view(), "document.querySelectorAll('.banner .title')[1].textContent").toString(),
              "下周计划");
    EXPECT_EQ(evalJs(editor->view(), "logAreas[0].rows").toInt(), 4);
    // Angle brackets, an ampersand, a line break and leading spaces each need their own treatment
    // in the HTML but must stay as typed in the summary.
    type(editor, 0, "接口联调 <完成>\n  测试 & 上线");
    // An area left empty must still appear with its heading.
    type(editor, 1, "");

    // The page's answer, as the editor reads it.
    const LwDaliyWork::PageAnswer answer =
        LwDaliyWork::readAnswer(evalJs(editor->view(), LwDaliyWork::parseScript()).toString());
    EXPECT_EQ(answer.title, "工作周报");
    // Each section gives its heading, a line break, its text and another line break; the empty
    // second one therefore ends the summary with its heading alone.
    EXPECT_EQ(answer.summary, "本周完成\n接口联调 <完成>\n  测试 & 上线\n下周计划\n");
    const std::string title = R"(<div style="font-weight:bold;font-size:16px;color:#2888E2">◆ )";
    // Each typed line becomes a paragraph of its own, with spaces as &nbsp; so that the two
    // leading ones survive. The empty area gives a paragraph holding a single &nbsp;.
    EXPECT_EQ(answer.content, "<body>" + title + "本周完成</div><p>接口联调&nbsp;&lt;完成&gt;</p>"
                                  "<p>&nbsp;&nbsp;测试&nbsp;&amp;&nbsp;上线</p>" +
                                  title + "下周计划</div><p>&nbsp;</p></body>");
    ovtest::saveScreenshot(editor->grab().toImage(), "lw-daliy-editor");

    // Two clicks before the page answers post one log.
    const int before = rows();
    // Created before the click, so it is in place when the work is posted.
    lwtest::PostedWorks posted;
    click(editor, "Send");
    click(editor, "Send");
    EXPECT_TRUE(editor->isSending());
    ASSERT_TRUE(processUntil([] { return LwDaliyEditWnd::instance(false) == nullptr || rows() > 0; }));
    // The count before sending is the reference, because the list may already hold rows from
    // elsewhere.
    ASSERT_TRUE(processUntil([before] { return rows() == before + 1; }));
    const QModelIndex row = newestRow("工作周报");
    ASSERT_TRUE(row.isValid());
    // State 1 is sending, the state in which a new log enters the list.
    EXPECT_EQ(row.data(LwDaliyModel::SendStateRole).toInt(), 1);
    EXPECT_EQ(row.data(LwDaliyModel::CreatorIdRole).toUInt(), kMe);
    EXPECT_EQ(row.data(LwDaliyModel::SummaryRole).toString(), QString::fromStdString(answer.summary));
    EXPECT_FALSE(row.data(LwDaliyModel::LocalIdRole).toString().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LwDaliyEditWnd::instance(false), nullptr);
    // Counted again after the editor is gone, to show that the second click added no late row.
    EXPECT_EQ(rows(), before + 1);
    LWCORE::LW_ARTICLE_DATA work;
    ASSERT_TRUE(posted.find("工作周报", work));
    // Logs are type 2, while the task editor fills its works with type 1.
    EXPECT_EQ(work.type, 2);
    EXPECT_EQ(work.html, answer.content);
    EXPECT_EQ(work.summary, answer.summary);
    // No recipients were picked, so the scope stays empty.
    EXPECT_TRUE(work.sendscope.empty());
}

TEST_F(LwDaliyEditWndTest, templateTextReachesThePageAsDataNotAsScript)
{
    // Holds what could end a script string or start markup: a single quote with a bracket, a
    // backslash before a double quote, a closing script tag, a bold element and U+2028, which
    // older JavaScript treats as a line end inside a string.
    const QString hostile = QStringLiteral("总结'); document.title='forged'; ('\\\" </script><b>粗</b>") +
                            QChar(0x2028) + QStringLiteral("尾");
    const LWCORE::DAY_TPL_ITEM logTpl = weekly({section(1, 2, hostile)}, QStringLiteral("日报'\\"));
    LwDaliyEditWnd* editor = open(logTpl, 1);
    // The page must hold the template text exactly as it was stored.
    EXPECT_EQ(evalJs(editor->view(), "logTemplate.text").toString(), QString::fromStdString(logTpl.json));
    // The heading shows the markup as characters, and the title and the element count below
    // confirm that none of it was run or parsed.
    EXPECT_EQ(evalJs(editor->view(), "document.querySelector('.banner .title').textContent").toString(), hostile);
    EXPECT_EQ(evalJs(editor->view(), "document.title").toString(), "日志");
    EXPECT_EQ(evalJs(editor->view(), "document.querySelectorAll('b').length").toInt(), 0);
}

TEST_F(LwDaliyEditWndTest, anotherTemplateRestartsThePageAndKeepsTheRecipients)
{
    LwDaliyEditWnd* editor = open(weekly({section(1, 2, "今日")}, "日报"), 1);
    {
        // The picker is modal and the click on the button returns only after it closes, so the
        // driver that operates it has to exist before the click.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* picker) {
            ovtest::clickFriend(picker, kLiNa);
            QTest::mouseClick(picker->findChild<QPushButton*>("btnMainOK"), Qt::LeftButton);
        });
        click(editor, "EditRole");
        EXPECT_TRUE(driver.acted());
    }
    // One friend was clicked, yet two names are expected: the user is listed first.
    const QString names = userName(kMe) + ";" + userName(kLiNa) + ";";
    EXPECT_EQ(editor->userList()->text(), names);
    EXPECT_EQ(editor->recipientMap().size(), 2u);
    type(editor, 0, "written");

    EXPECT_EQ(LwDaliyEditWnd::instance(true), editor);
    // Same window, new template. The count goes from one area to three, so waiting for 3 cannot be
    // satisfied by the old page.
    editor->openNew(weekly({section(1, 1, "本月"), section(2, 1, "下月"), section(3, 1, "问题")}, "月报"));
    ASSERT_TRUE(processUntil([editor] { return evalJs(editor->view(), "logAreas.length").toInt() == 3; }));
    EXPECT_EQ(editor->windowTitle(), "创建 - 月报");
    // What was typed into the earlier page is dropped, unlike the recipients.
    EXPECT_EQ(evalJs(editor->view(), "logAreas[0].value").toString(), "");
    EXPECT_EQ(editor->userList()->text(), names);

    // A cancelled pick keeps them as well.
    {
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* picker) {
            QTest::mouseClick(picker->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        });
        click(editor, "EditRole");
    }
    EXPECT_EQ(editor->recipientMap().size(), 2u);

    // Sent to the others: the user is not among the log's readers.
    lwtest::PostedWorks posted;
    click(editor, "Send");
    LWCORE::LW_ARTICLE_DATA work;
    ASSERT_TRUE(posted.find("月报", work));
    // The editor's map holds two people, but the work goes to one, because the sender is taken out
    // when it is built.
    EXPECT_EQ(work.sendscope, std::vector<uint32_t>{kLiNa});
}

TEST_F(LwDaliyEditWndTest, offlineTheRecipientsAndTheSendAreRefused)
{
    LwDaliyEditWnd* editor = open(weekly({section(1, 2, "今日")}, "日报"), 1);
    // Signed out only once the page is laid out, so that the refusals come from the two buttons
    // and not from opening.
    User::instance(false)->loggedIn = false;
    const int before = rows();
    // Each refusal shows a box of its own, so an answer is queued before each click; the boxes are
    // then compared in click order.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    click(editor, "EditRole");
    MsgBoxAnswerer::instance().setNextAnswer(1);
    click(editor, "Send");
    EXPECT_EQ(askedBoxes(), (QStringList{"提示|您的Orvan处于离线状态，请登录再使用",
                                         "提示|您已经处于离线状态，无法发送消息，请上线后重新尝试。"}));
    EXPECT_FALSE(editor->isSending());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(LwDaliyEditWnd::instance(false), editor);
}

TEST_F(LwDaliyEditWndTest, attachmentsGoBelowTheSendRowAndMustFinishUploading)
{
    LwDaliyEditWnd* editor = open(weekly({section(1, 2, "今日")}, "附件日报"), 1);
    ovtest::TempDir dir;
    // One file more than the limit of 10.
    QStringList eleven;
    for (int i = 0; i < 11; ++i) {
        const QString path = QString::fromStdString(dir.file("f" + std::to_string(i) + ".txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2000 + i, 'x'));
        eleven << path;
    }
    FileDialogAnswerer::instance().setNextAnswer(eleven);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    click(editor, "addattch");
    EXPECT_EQ(askedBoxes(), QStringList{"提示|最多可添加10个附件"});
    // The whole selection is refused rather than cut to ten, and the attachment strip is not even
    // created.
    EXPECT_EQ(editor->attachments(), nullptr);

    FileDialogAnswerer::instance().setNextAnswer({eleven[0]});
    click(editor, "addattch");
    AddAttachmentWnd* strip = editor->attachments();
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->count(), 1);
    auto* column = childOf<QVBoxLayout>(editor, "verticalLayout");
    // The last place in the column is below the send row.
    EXPECT_EQ(column->indexOf(strip), column->count() - 1);

    // The upload has not reported its end yet.
    const int before = rows();
    // Forgets the box about the limit, so the next check sees only the one about the upload.
    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    click(editor, "Send");
    EXPECT_EQ(askedBoxes(), QStringList{"提示|正在上传附件，请稍后再试!"});
    EXPECT_FALSE(editor->isSending());

    // Ends on failure as well, so a failed upload is reported by the next line at once instead of
    // after the full wait.
    ASSERT_TRUE(processUntil([strip] { return strip->uploadedFileIds().size() == 1 || strip->hasFailed(); }));
    ASSERT_FALSE(strip->hasFailed());
    ovtest::saveScreenshot(editor->grab().toImage(), "lw-daliy-editor-attachment");
    // Remembered before sending, because the strip belongs to the editor, which closes after a
    // successful send.
    const int fileId = strip->uploadedFileIds().at(0);
    lwtest::PostedWorks posted;
    click(editor, "Send");
    ASSERT_TRUE(processUntil([before] { return rows() == before + 1; }));
    EXPECT_TRUE(newestRow("附件日报").isValid());
    LWCORE::LW_ARTICLE_DATA work;
    ASSERT_TRUE(posted.find("附件日报", work));
    ASSERT_EQ(work.files.size(), 1u);
    // The work refers to the upload by its id and carries the bare file name without the
    // directory.
    EXPECT_EQ(work.files[0].id, fileId);
    EXPECT_EQ(work.files[0].file_name, "f0.txt");
}

// An answer of the page that is no log: the editor stays open with its text
// and says why; nothing is posted.
struct UnusableAnswer {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* script; // what the page's function is made to do
};

class LwDaliyEditWndAnswerTest : public LwDaliyEditWndTest,
                                 public ::testing::WithParamInterface<UnusableAnswer> {};

// Replaces the page's answering function after the text is typed, then sends. The editor has to
// come back from its sending state with one box, its text unchanged, no new row and no posted
// work.
TEST_P(LwDaliyEditWndAnswerTest, keepsTheEditorWithItsText)
{
    LwDaliyEditWnd* editor = open(weekly({section(1, 2, "今日")}, "日报"), 1);
    type(editor, 0, "写了一半的日报");
    evalJs(editor->view(), QString::fromUtf8(GetParam().script));
    const int before = rows();
    lwtest::PostedWorks posted;
    MsgBoxAnswerer::instance().setNextAnswer(1);
    click(editor, "Send");
    // The page answers asynchronously, so the refusal is known only once the sending state ends.
    ASSERT_TRUE(processUntil([editor] { return !editor->isSending(); }));
    EXPECT_EQ(askedBoxes(), QStringList{"提示|未能从日志页面读取日志内容，日志没有发送，请稍后再试。"});
    EXPECT_EQ(LwDaliyEditWnd::instance(false), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(typed(editor), QStringLiteral("写了一半的日报"));
    EXPECT_EQ(rows(), before);
    LWCORE::LW_ARTICLE_DATA work;
    EXPECT_FALSE(posted.find("日报", work, 500));
}

// The first two cases give no result at all, the third gives text that is not JSON, and the last
// two give valid JSON without a body. The last shows that a title alone does not make a log.
INSTANTIATE_TEST_SUITE_P(
    Answers, LwDaliyEditWndAnswerTest,
    ::testing::Values(
        UnusableAnswer{"scriptError", "parseHtmL2Json = function() { throw new Error('broken'); };"},
        UnusableAnswer{"noFunction", "parseHtmL2Json = undefined;"},
        UnusableAnswer{"notJson", "parseHtmL2Json = function() { return 'oops'; };"},
        UnusableAnswer{"emptyObject", "parseHtmL2Json = function() { return '{}'; };"},
        UnusableAnswer{"noHtml", "parseHtmL2Json = function() { return '{\"name\":\"日报\"}'; };"}),
    [](const ::testing::TestParamInfo<UnusableAnswer>& info) { return std::string(info.param.name); });

TEST_F(LwDaliyEditWndTest, aFileDroppedOnThePageLeavesTheLogInPlace)
{
    LwDaliyEditWnd* editor = open(weekly({section(1, 2, "今日")}, "日报"), 1);
    type(editor, 0, "不能丢");
    ovtest::TempDir dir;
    ovtest::writeFile(dir.file("dropped.html"), "<html><body>another page</body></html>");
    const QString path = QString::fromStdString(dir.file("dropped.html"));
    // Dragged from the file manager onto the page, where the user types.
    QWidget* target = editor->view()->widget()->focusProxy();
    // The web view's focus proxy is the inner widget that takes the input, so the drag events go
    // to it and not to the outer view.
    ASSERT_NE(nullptr, target);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = target->rect().center();
    // Enter, move and drop are sent in the order of a real drag; a drop without an accepted enter
    // would not show what the page does with the file.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // There is no event to wait for when nothing should happen, so the page gets a fixed time in
    // which it could have loaded the file.
    processUntil([] { return false; }, 1500);
    const QUrl shown = editor->view()->widget()->property("url").toUrl();
    EXPECT_FALSE(shown.isLocalFile()) << shown.toString().toStdString();
    // The function exists only in the template page, so finding it shows that the page was not
    // replaced.
    EXPECT_EQ(evalJs(editor->view(), "typeof parseHtmL2Json").toString(), "function");
    EXPECT_EQ(typed(editor), QStringLiteral("不能丢"));
    ovtest::saveScreenshot(editor->grab().toImage(), "lw-daliy-editor-after-drop");
}

// The right-click menu where the user writes: the editing entries, in
// Chinese; a template page has no pages to go back to.
TEST_F(LwDaliyEditWndTest, theRightClickMenuInTheLogOffersTheEditingEntriesInChinese)
{
    LwDaliyEditWnd* editor = open(weekly({section(1, 2, "今日")}, "日报"), 1);
    type(editor, 0, "右键菜单");
    // Asks the page for the centre of the text area. The pair comes back as a JSON string and is
    // read into an array, x first.
    const QJsonArray box =
        QJsonDocument::fromJson(evalJs(editor->view(),
                                       "(function(){var r=logAreas[0].getBoundingClientRect();"
                                       "return JSON.stringify([r.left+r.width/2,r.top+r.height/2]);})()")
                                    .toString()
                                    .toUtf8())
            .array();
    ASSERT_EQ(2, box.size());
    QWidget* input = editor->view()->widget()->focusProxy();
    ASSERT_NE(nullptr, input);
    // Declared before the driver, whose callback holds a reference to it.
    QStringList shown;
    ovtest::ModalDriver driver(
        ovtest::ModalDriver::popup,
        [&](QWidget* menu) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->isVisible())
                    shown << action->text();
            // Closed by the callback, since nobody else would dismiss the popup.
            menu->close();
        },
        kPageWaitMs);
    // The page's viewport coordinates are used as widget coordinates, which match while the page
    // is shown unzoomed.
    QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier,
                      QPoint(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble())));
    // The menu may open only after the click has returned, so its handling is waited for.
    ASSERT_TRUE(processUntil([&] { return driver.acted(); }));
    EXPECT_EQ((QStringList{"剪切", "复制", "粘贴", "全选"}), shown);
}

TEST_F(LwDaliyEditWndTest, aLogSentWhileAnotherAuthorsLogsAreListedStaysOutOfThatList)
{
    // Replaces the author set by SetUp, as if the logs of somebody else were open; TearDown
    // restores the first value.
    LwDaliyModel::instance(true)->authorUid = kLiNa;
    LwDaliyEditWnd* editor = open(weekly({section(1, 2, "今日")}, "自己的日报"), 1);
    type(editor, 0, "完成");
    const int before = rows();
    lwtest::PostedWorks posted;
    click(editor, "Send");
    LWCORE::LW_ARTICLE_DATA work;
    // The log is posted all the same. Only the list, which shows another author, must stay as it
    // was.
    ASSERT_TRUE(posted.find("自己的日报", work));
    EXPECT_EQ(work.creatorid, kMe);
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(newestRow("自己的日报").isValid());
}

} // namespace

} // namespace lw_daliy_edit_wnd_test
