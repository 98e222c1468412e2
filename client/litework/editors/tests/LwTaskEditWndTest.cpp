// The task editor on the development stack: its defaults, the refusals
// before sending, pictures and drops, lists and keys, the members picked,
// and the task listed as sending when it is submitted.
#include "client/litework/editors/LwTaskEditWnd.h"

#include "client/chat/AddAttachmentWnd.h"
#include "client/app/GlobalHotKey.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "client/framework/ScreenCaptureWnd.h"
#include "client/framework/Skin.h"
#include "client/litework/editors/LwTextEdit.h"
#include "client/litework/editors/tests/LwPostedWorks.h"
#include "client/litework/lists/LwTaskModel.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "testing/TempDir.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/TopLevels.h"
#include "richcore/rich/RichCore.h"
#include "richcore/text/EmoticonCache.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QRegularExpression>
#include <QDateTimeEdit>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lw_task_edit_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::childOf;
using ovtest::ContactsFixture;

ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;

// Each test gets the single task editor from instance(true) and a temporary directory for its
// files. TearDown insists that the editor is destroyed, so that no title, member or body reaches
// the next test.
class LwTaskEditWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
    }
    void SetUp() override
    {
        MsgBoxAnswerer::instance().clear();
        editor = LwTaskEditWnd::instance(true);
        editor->show();
    }
    // Restores the shared login flag, then closes whichever editor is open now, which need not be
    // the one SetUp opened. The pending delete has to run before instance(false) can be expected
    // to return null.
    void TearDown() override
    {
        User::instance(false)->loggedIn = true;
        if (LwTaskEditWnd* open = LwTaskEditWnd::instance(false))
            open->close();
        flushDeletes();
        EXPECT_EQ(LwTaskEditWnd::instance(false), nullptr);
    }
    // Closing only queues the deletion, and no event loop runs here to carry it out; tests call
    // this before they check that the editor is gone or open a new one.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Goes through the real button, so the editor's own checks run before anything is listed.
    void send() { QTest::mouseClick(childOf<QPushButton>(editor, "Send"), Qt::LeftButton); }
    static int rows() { return LwTaskModel::instance(true)->rowCount(); }
    // Finds the first row with exactly this title and gives an invalid index if there is none.
    // Titles are listed trimmed, so a title typed with blanks around it is looked up without them.
    static QModelIndex rowTitled(const QString& title)
    {
        LwTaskModel* model = LwTaskModel::instance(true);
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data(LwTaskModel::TitleRole).toString() == title)
                return model->index(r, 0);
        }
        return QModelIndex();
    }
    // Makes a file that starts with a real 40 x 20 picture and has exactly the given number of
    // bytes. A size below that of the encoded picture would cut it short.
    QString file(const std::string& name, qint64 size)
    {
        const QString path = QString::fromStdString(dir.file(name));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        EXPECT_TRUE(picture.save(path, "PNG"));
        // ReadWrite keeps the picture just saved, where WriteOnly would truncate the file;
        // resize() then adds the missing bytes behind the picture data.
        QFile grow(path);
        EXPECT_TRUE(grow.open(QIODevice::ReadWrite) && grow.resize(size));
        return path;
    }
    // A drag over the body's viewport, as the window system delivers it;
    // true when it was accepted.
    bool dragAccepted(QMimeData& data)
    {
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that true can come only from a handler that accepted the drag.
        event.setAccepted(false);
        // Drag and drop events of a scroll area arrive at its viewport, not at the text edit
        // itself; sendEvent() returns after they are handled, so the result can be read at once.
        QCoreApplication::sendEvent(editor->body()->viewport(), &event);
        return event.isAccepted();
    }
    // Sends the enter event before the drop, as a real drag does. The assertion leaves just this
    // helper, so a refused drag is reported and the calling test goes on.
    void drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        ASSERT_TRUE(dragAccepted(data));
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor->body()->viewport(), &event);
    }
    static QString userName(uint32_t uid)
    {
        return QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(uid));
    }

    LwTaskEditWnd* editor = nullptr;
    ovtest::TempDir dir;
};

TEST_F(LwTaskEditWndTest, aNewEditorEndsInAWeekRemindsADayAheadAndIsTheOnlyOne)
{
    EXPECT_EQ(editor->windowTitle(), "撰写任务");
    EXPECT_EQ(LwTaskEditWnd::instance(true), editor);
    // An editor opened on 1 March ends its task on 8 March at 23:59:59. The display format shows
    // the date alone, so the time has to be checked here.
    EXPECT_EQ(editor->endDate()->dateTime(), QDateTime(QDate::currentDate().addDays(7), QTime(23, 59, 59)));
    EXPECT_EQ(editor->endDate()->displayFormat(), "yyyy/M/d");
    QStringList reminders;
    for (int i = 0; i < editor->remind()->count(); ++i)
        reminders << editor->remind()->itemText(i);
    // The order matters: the index chosen decides the days sent, and index 2, one week, goes out
    // as 7 in the submission test.
    EXPECT_EQ(reminders, (QStringList{"提前1天", "提前2天", "提前1周"}));
    EXPECT_EQ(editor->remind()->currentIndex(), 0);
    EXPECT_EQ(editor->title()->maxLength(), 140);
    QStringList tips;
    for (QAction* action : editor->tools()->actions()) {
        const QWidget* widget = editor->tools()->widgetForAction(action);
        // Separators and widgets without a tooltip are left out, so a position in tips need not
        // equal the index in actions() that other tests use.
        if (widget && !action->isSeparator() && !widget->toolTip().isEmpty())
            tips << widget->toolTip();
    }
    EXPECT_EQ(tips, (QStringList{"添加表情", "添加图片", "剪切", "增加附件", "字体", "字号", "加粗", "斜体",
                                 "下划线", "项目符号", "项目编号"}));
    EXPECT_TRUE(editor->tools()->findChild<QToolButton*>("bulletinEditCutAct"));
    editor->resize(900, 640);
    editor->title()->insert("季度复盘");
    editor->body()->insertPlainText("整理本季度的问题清单");
    ovtest::saveScreenshot(editor->grab().toImage(), "lw-task-editor");

    // Opened again, the same window with its input.
    EXPECT_EQ(LwTaskEditWnd::instance(true)->title()->text(), "季度复盘");
}

TEST_F(LwTaskEditWndTest, theChecksRefuseOfflineBlankTitlesAndLongBodies)
{
    const int before = rows();
    // One refused input. Each case breaks a single condition and keeps the other two valid, so the
    // box shown can be traced to that condition.
    struct Case {
        // Printed with a failed expectation to tell which case it was.
        const char* name;
        bool online;
        QString title;
        // Length of the body, filled with one repeated letter.
        int characters;
        QString refusal;
    };
    const std::vector<Case> cases{
        {"offline", false, "周报", 10, "您已经处于离线状态，无法发送消息，请上线后重新尝试。"},
        {"blankTitle", true, "   ", 10, "标题不能为空!"},
        {"fiveThousand", true, "周报", 5000, "发送内容超过5000字，请编辑调整。"},
    };
    for (const Case& c : cases) {
        // Empties the record for each case, so the list compared below holds this case's box
        // alone; the answer is queued after it.
        MsgBoxAnswerer::instance().clear();
        User::instance(false)->loggedIn = c.online;
        editor->title()->setText(c.title);
        editor->body()->setPlainText(QString(c.characters, QChar('x')));
        MsgBoxAnswerer::instance().setNextAnswer(1);
        send();
        EXPECT_EQ(askedBoxes(), QStringList{"提示|" + c.refusal}) << c.name;
        // A refused send leaves the window open, which also lets the next case use the same
        // editor.
        EXPECT_EQ(LwTaskEditWnd::instance(false), editor) << c.name;
    }
    // Checked after the loop: none of the refused inputs reached the list.
    EXPECT_EQ(rows(), before);

    // One character less is sent, by an editor without members.
    MsgBoxAnswerer::instance().clear();
    User::instance(false)->loggedIn = true;
    editor->title()->setText("  长任务  ");
    // 5000 characters were refused above and 4999 pass, so the limit itself already counts as too
    // long.
    editor->body()->setPlainText(QString(4999, QChar('y')));
    send();
    EXPECT_TRUE(askedBoxes().isEmpty());
    flushDeletes();
    EXPECT_EQ(LwTaskEditWnd::instance(false), nullptr);
    // The title was set with two blanks on each side and is listed without them.
    EXPECT_TRUE(rowTitled("长任务").isValid());
}

TEST_F(LwTaskEditWndTest, theSubmittedTaskIsListedAsSendingWithTheMembersPicked)
{
    {
        // The inner block ends the driver's life with this pick, before the next one installs a
        // driver of its own.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* picker) {
            ovtest::clickFriend(picker, kLiNa);
            QTest::mouseClick(picker->findChild<QPushButton*>("btnMainOK"), Qt::LeftButton);
        });
        QTest::mouseClick(childOf<QPushButton>(editor, "EditRole"), Qt::LeftButton);
        EXPECT_TRUE(driver.acted());
    }
    EXPECT_EQ(editor->userList()->text(), userName(kMe) + ";" + userName(kLiNa) + ";");
    // The map counts the user as well: one friend clicked gives two members.
    EXPECT_EQ(editor->memberMap().size(), 2u);
    // A cancelled pick keeps them.
    {
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* picker) {
            QTest::mouseClick(picker->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        });
        QTest::mouseClick(childOf<QPushButton>(editor, "EditRole"), Qt::LeftButton);
    }
    EXPECT_EQ(editor->memberMap().size(), 2u);

    editor->title()->setText(" 周会纪要 ");
    editor->body()->insertPlainText("议程");
    QTest::keyClick(editor->body(), Qt::Key_Return);
    editor->body()->insertPlainText("结论");
    // Return has put a line break into the body and has not sent the task.
    EXPECT_EQ(editor->body()->toPlainText(), "议程\n结论");
    // An end date shown at noon still ends the task at the end of that day.
    const QDate due = QDate::currentDate().addDays(3);
    editor->endDate()->setDateTime(QDateTime(due, QTime(12, 0)));
    editor->remind()->setCurrentIndex(2);
    // Taken just before sending, because tasks from earlier tests may be in the shared model.
    const int before = rows();
    // Must be listening before send(), or the core's announcement could be missed.
    lwtest::PostedWorks posted;
    send();
    // Checked before find() starts to wait: the row is there as soon as the click returns, in
    // sending state 1.
    EXPECT_EQ(rows(), before + 1);
    const QModelIndex row = rowTitled("周会纪要");
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.data(LwTaskModel::SendStateRole).toInt(), 1);
    EXPECT_EQ(row.data(LwTaskModel::CreatorIdRole).toUInt(), kMe);
    EXPECT_TRUE(row.data(LwTaskModel::SummaryRole).toString().contains("议程"));
    // Must not be empty, or the comparison with myworkid below would also hold for two missing
    // ids.
    EXPECT_FALSE(row.data(LwTaskModel::LocalIdRole).toString().isEmpty());
    LWCORE::LW_ARTICLE_DATA work;
    ASSERT_TRUE(posted.find("周会纪要", work));
    EXPECT_EQ(work.type, 1);
    EXPECT_EQ(work.sendstate, 1);
    EXPECT_TRUE(work.isread);
    EXPECT_EQ(work.creatorid, kMe);
    EXPECT_EQ(QString::fromStdString(work.myworkid), row.data(LwTaskModel::LocalIdRole).toString());
    // The editor holds the user and Li Na, but the task names Li Na alone; the user is carried as
    // creatorid.
    EXPECT_EQ(work.taskuids, std::vector<uint32_t>{kLiNa});
    // Milliseconds since the epoch for the last second of the due day; the noon set in the field
    // is replaced.
    EXPECT_EQ(work.expires, QDateTime(due, QTime(23, 59, 59)).toMSecsSinceEpoch());
    // Reminder index 2, one week, becomes 7 days.
    EXPECT_EQ(work.advance_time, 7);
    EXPECT_NE(work.summary.find("议程"), std::string::npos);
    EXPECT_NE(work.html.find("结论"), std::string::npos);
    EXPECT_TRUE(work.imgs.empty() && work.files.empty());
    flushDeletes();
    EXPECT_EQ(LwTaskEditWnd::instance(false), nullptr);
    // The next one starts empty.
    LwTaskEditWnd* next = LwTaskEditWnd::instance(true);
    EXPECT_TRUE(next->title()->text().isEmpty());
    EXPECT_TRUE(next->memberMap().empty());
    // The first editor is deleted, so the field would dangle; TearDown closes the new one through
    // instance(false).
    editor = next;
}

TEST_F(LwTaskEditWndTest, picturesUpToTwelveMebibytesGoInTheBodyLargerOnesAreRefused)
{
    // 12 x 1024 x 1024 = 12582912 bytes are still accepted; the second file has one byte more.
    const QString exact = file("exact.png", 12582912);
    const QString over = file("over.png", 12582913);
    // The refused file comes first, which shows that the refusal does not stop the pictures after
    // it.
    FileDialogAnswerer::instance().setNextAnswer({over, exact});
    MsgBoxAnswerer::instance().setNextAnswer(1);
    QToolBar* tools = editor->tools();
    tools->actions().at(1)->trigger();
    EXPECT_EQ(askedBoxes(), QStringList{"提示|图片“" + over + "”超过12M，建议以附件方式发送。"});
    const QString html = editor->body()->toHtml();
    EXPECT_TRUE(html.contains(exact));
    EXPECT_FALSE(html.contains(over));

    // A double-clicked picture opens in the picture viewer.
    emit editor->body()->viewImage(exact);
    PicviewWnd* viewer = Picview::picview()->window();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->path(), exact);
    // The viewer is not closed by TearDown, so the test does it.
    viewer->close();
}

TEST_F(LwTaskEditWndTest, droppedFilesBecomeAttachmentsTenAtMost)
{
    QList<QUrl> eleven;
    // Eleven files with distinct names, d0.png to d10.png, one more than the limit.
    for (int i = 0; i < 11; ++i)
        eleven << QUrl::fromLocalFile(file("d" + std::to_string(i) + ".png", 100 + i));
    QMimeData text;
    text.setText("plain words");
    // Text alone is turned away on entering; a drag with file addresses is taken.
    EXPECT_FALSE(dragAccepted(text));
    QMimeData files;
    files.setUrls({eleven[0]});
    EXPECT_TRUE(dragAccepted(files));

    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The drag itself is accepted and the limit applies at the drop. It is all or nothing: of
    // eleven files not even the first ten are added, and no attachment strip appears.
    drop(eleven);
    EXPECT_EQ(askedBoxes(), QStringList{"提示|最多可添加10个附件"});
    EXPECT_EQ(editor->attachments(), nullptr);
    drop(eleven.mid(0, 2));
    ASSERT_TRUE(editor->attachments());
    EXPECT_EQ(editor->attachments()->count(), 2);
    // Between the tool bar and the body.
    auto* column = childOf<QVBoxLayout>(editor, "verticalLayout");
    EXPECT_EQ(column->indexOf(editor->attachments()), 4);
    // The dropped files are pictures, yet they go to the attachments and leave nothing in the
    // body.
    EXPECT_TRUE(editor->body()->toPlainText().isEmpty());
}

TEST_F(LwTaskEditWndTest, listButtonsSwitchBetweenSquareDecimalAndNone)
{
    LwTextEdit* body = editor->body();
    body->insertPlainText("第一项");
    // currentList() is null when the cursor is outside a list; that is mapped to
    // ListStyleUndefined so that the absence of a list can be compared like a style.
    const auto style = [body]() {
        const QTextList* list = body->textCursor().currentList();
        return list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    };
    QToolBar* tools = editor->tools();
    // Counted from the end, where the two list buttons stand, so tools added before them do not
    // shift the positions.
    QAction* bullets = tools->actions().at(tools->actions().size() - 2);
    QAction* numbers = tools->actions().last();
    bullets->trigger();
    EXPECT_EQ(style(), QTextListFormat::ListSquare);
    // The other button converts the list in place; pressing the button of the current style, as in
    // the last step, removes the list.
    numbers->trigger();
    EXPECT_EQ(style(), QTextListFormat::ListDecimal);
    bullets->trigger();
    EXPECT_EQ(style(), QTextListFormat::ListSquare);
    bullets->trigger();
    EXPECT_EQ(style(), QTextListFormat::ListStyleUndefined);
}

TEST_F(LwTaskEditWndTest, escapeClosesTheEditorWithoutAQuestion)
{
    editor->title()->insert("草稿");
    QTest::keyClick(editor, Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(LwTaskEditWnd::instance(false), nullptr);
    EXPECT_TRUE(askedBoxes().isEmpty());
    // The draft title is not kept: closing destroyed the window, and the new one starts blank.
    editor = LwTaskEditWnd::instance(true);
    EXPECT_TRUE(editor->title()->text().isEmpty());
}

TEST_F(LwTaskEditWndTest, onlyTheEditorsOwnScreenshotLandsInItsBodyAndTheSelectionStays)
{
    editor->body()->setPlainText("保留这段文字");
    // The whole text is selected, so anything the start of a capture wrote into the body would
    // replace it; the text is compared again once the capture is cancelled.
    editor->body()->selectAll();
    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    QImage shot(64, 48, QImage::Format_RGB32);
    shot.fill(Qt::magenta);

    // Another window's capture ends: the editor stays as it is.
    QWidget other;
    // Records another window as the origin of the capture. The editor gets the same completion
    // signal later and must tell by the origin that the picture is not for it.
    hotKey->startScreenShotFor(&other);
    // The capture window is cancelled if there is one; the test plays the result itself and takes
    // no real screenshot.
    if (ScreenCaptureWnd* capture = ScreenCaptureWnd::screenCaptureWnd())
        capture->cancel();
    // The picture has to be on the clipboard before the signal, because directly connected slots
    // run during the emit.
    QApplication::clipboard()->setImage(shot);
    emit hotKey->screenShotCompleted();
    EXPECT_FALSE(editor->body()->toHtml().contains("<img"));

    QToolBar* tools = editor->tools();
    tools->actions().at(2)->trigger();
    // Triggered from the tool bar, the capture belongs to the editor, so the same signal now
    // inserts the picture.
    EXPECT_EQ(hotKey->originWindow(), editor);
    if (ScreenCaptureWnd* capture = ScreenCaptureWnd::screenCaptureWnd())
        capture->cancel();
    EXPECT_EQ(editor->body()->toPlainText(), "保留这段文字");
    QApplication::clipboard()->setImage(shot);
    emit hotKey->screenShotCompleted();
    const QString html = editor->body()->toHtml();
    // Exactly one picture: the earlier signal for the other window left nothing behind to be added
    // now.
    EXPECT_EQ(html.count("<img"), 1);
    // The body refers to a file in an Image folder, named with 32 upper-case hexadecimal digits.
    EXPECT_TRUE(html.contains(QRegularExpression("/Image/[0-9A-F]{32}\\.png")));
}

TEST_F(LwTaskEditWndTest, aPickedEmoticonGoesIntoTheBodyFromAPickerOfItsOwn)
{
    // Takes the first emoticon of the table instead of a fixed id; without a table there is
    // nothing to pick, and the test stops.
    const EMOSTRUCT* first = RichCore::EChStructFromIndex(0);
    ASSERT_TRUE(first) << "no emoticon table";
    editor->tools()->actions().at(0)->trigger();
    QPointer<ChatEmoticonWnd> picker = ovtest::shownTopLevel<ChatEmoticonWnd>();
    ASSERT_TRUE(picker);
    // Unlike the knowledge editor's picker, this one has no parent.
    EXPECT_EQ(picker->parentWidget(), nullptr);
    QWidget* anchor = editor->tools()->widgetForAction(editor->tools()->actions().at(0));
    // The picker opens with its top edge right below the button: a button at y = 100 that is 24
    // high puts it at 124.
    EXPECT_EQ(anchor->mapToGlobal(QPoint(0, 0)).y() + anchor->height(), picker->y());
    const std::string id = first->id;
    emit picker->emoSelected(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both a deleted and a hidden picker count as closed; the null test comes first so that a
    // deleted one is not dereferenced.
    EXPECT_TRUE(picker.isNull() || !picker->isVisible());
    EXPECT_TRUE(editor->body()->toHtml().contains(QString::fromStdString(RichCore::EChPathFromId(id))));
}

} // namespace

} // namespace lw_task_edit_wnd_test
