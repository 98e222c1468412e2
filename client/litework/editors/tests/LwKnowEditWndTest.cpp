// The knowledge editor on the development stack: the sharing scope picked as
// people or as a whole company, its refusal while offline, the picker opened
// again on the scope chosen, and the article listed as sending.
#include "client/litework/editors/LwKnowEditWnd.h"

#include "client/chat/AddAttachmentWnd.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/ListItemDelegate.h"
#include "client/framework/Skin.h"
#include "client/litework/editors/LwTextEdit.h"
#include "client/litework/editors/tests/LwPostedWorks.h"
#include "client/litework/lists/LwtKnowledgeModel.h"
#include "client/litework/pickers/LwSelectRoleWnd.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "testing/TempDir.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/TopLevels.h"

#include <QFile>
#include <QFontComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

namespace lw_know_edit_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::childOf;
using ovtest::ContactsFixture;

// Initialised at namespace scope, so install() runs during static initialisation, ahead of
// SetUpTestSuite and of the tests that use its contacts.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;
const uint32_t kWangLei = ContactsFixture::kWangLei;

// Each test works on the one editor that LwKnowEditWnd::instance(true) hands out, and TearDown
// checks that it is gone. Otherwise the next SetUp would get the old window back, with its title,
// scope and attachments.
class LwKnowEditWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
    }
    // The boxes recorded by an earlier test are cleared first, because askedBoxes() is compared as
    // a whole list.
    void SetUp() override
    {
        MsgBoxAnswerer::instance().clear();
        editor = LwKnowEditWnd::instance(true);
        editor->show();
    }
    // The login flag sits on the shared User object and outlives the test, so it is restored here
    // even if an assertion ended the test early.
    void TearDown() override
    {
        User::instance(false)->loggedIn = true;
        // Asks for the open window instead of using the editor field, which dangles once a test
        // has sent or closed its editor; instance(false) also avoids creating a new one just to
        // close it.
        if (LwKnowEditWnd* open = LwKnowEditWnd::instance(false))
            open->close();
        // No event loop runs between tests, so a deferred delete would stay queued; sending it
        // explicitly destroys the closed window before the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(LwKnowEditWnd::instance(false), nullptr);
    }
    // Runs the scope picker from the editor's button; act works in it.
    void pickScope(const std::function<void(LwSelectRoleWnd*)>& act)
    {
        // The driver has to exist before the click: the picker is modal, and the click does not
        // return until act has closed it with OK or Cancel.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal,
                                   [&act](QWidget* w) { act(qobject_cast<LwSelectRoleWnd*>(w)); });
        QTest::mouseClick(childOf<QPushButton>(editor, "EditRole"), Qt::LeftButton);
        // Without this check a picker that failed to open would pass unnoticed, since the
        // expectations inside act would not run.
        EXPECT_TRUE(driver.acted());
    }
    static void ok(QWidget* picker)
    {
        QTest::mouseClick(picker->findChild<QPushButton*>("btnMainOK"), Qt::LeftButton);
    }
    // Relies on the contacts data putting a company in the first row of the common list; callers
    // read its name and ids through the item's roles.
    static QListWidgetItem* companyRow(LwSelectRoleWnd* picker)
    {
        auto* list = picker->findChild<QListWidget*>("listCommonUse");
        return list->item(0);
    }
    // Reads the name from the client's database, so the expected texts follow the contacts data
    // instead of repeating it.
    static QString userName(uint32_t uid)
    {
        return QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(uid));
    }

    // Not owned by the fixture. It is invalid after the window is deleted, so a test that opens a
    // second editor must assign it again.
    LwKnowEditWnd* editor = nullptr;
};

// The first activation puts the cursor in the body; a click on the title of
// the editor while another window is active keeps it in the title when that
// click activates the editor.
TEST_F(LwKnowEditWndTest, activationFocusesTheBodyOnlyWhileNoFieldHasTheCursor)
{
    auto* body = editor->findChild<LwTextEdit*>();
    auto* title = editor->findChild<QLineEdit*>(QStringLiteral("title"));
    ASSERT_TRUE(body && title);
    QApplication::setActiveWindow(editor);
    // focusWidget() gives the child that last took focus in this window, even while the window is
    // inactive, so it can be checked across activations.
    EXPECT_EQ(editor->focusWidget(), body);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // The click is delivered to the title while the other window is still active. The title
    // becomes the editor's focus child first, and the activation that follows must not move the
    // cursor back to the body.
    QTest::mouseClick(title, Qt::LeftButton);
    QApplication::setActiveWindow(editor);
    EXPECT_EQ(editor->focusWidget(), title);
}

// The body writes in the program's font; the font box names it as the
// program does, not by the family the system resolves the name to.
TEST_F(LwKnowEditWndTest, theFontBoxShowsTheProgramsFontByItsName)
{
    auto* body = editor->findChild<LwTextEdit*>();
    auto* box = editor->findChild<QFontComboBox*>(QStringLiteral("bulletinEditFontComboBox"));
    ASSERT_TRUE(body && box);
    const QString resolved = QFontInfo(QFont(QStringLiteral("微软雅黑"))).family();
    // QFont keeps the name asked for, QFontInfo gives the family really used. Where the two are
    // equal the test could not tell which one the box shows, so it stops here.
    ASSERT_NE(resolved, QStringLiteral("微软雅黑")) << "the system resolves the name to a family of its own";
    QTest::mouseClick(body->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::keyClicks(body, QStringLiteral("a"));
    EXPECT_EQ(box->currentText(), QStringLiteral("微软雅黑"));
    // The resolved family must be absent from the list as well, not just from the current text.
    EXPECT_EQ(box->findText(resolved), -1);
    // lineEdit() is null for a combo box that is not editable, so the cursor is checked just when
    // there is one.
    if (box->lineEdit()) {
        EXPECT_EQ(box->lineEdit()->cursorPosition(), 0) << "the name shown from its start";
    }
    ovtest::saveScreenshot(editor->grab().toImage(), "lw-know-editor-font-box");
}

TEST_F(LwKnowEditWndTest, theScopeButtonWhileOfflineOpensNoPicker)
{
    EXPECT_EQ(editor->windowTitle(), "知识分享");
    User::instance(false)->loggedIn = false;
    // Queued before the click, because the message box is answered while the click is still
    // running.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    QTest::mouseClick(childOf<QPushButton>(editor, "EditRole"), Qt::LeftButton);
    // Entries have the form title|text. Comparing the whole list also proves that no second box
    // followed.
    EXPECT_EQ(askedBoxes(), QStringList{"提示|您的Orvan处于离线状态，请登录再使用"});
    EXPECT_TRUE(editor->userList()->text().isEmpty());
}

TEST_F(LwKnowEditWndTest, peoplePickedShowTheUserFirstAndACompanyReplacesThem)
{
    pickScope([](LwSelectRoleWnd* picker) {
        ASSERT_TRUE(picker);
        picker->showGroupTab();
        ovtest::clickFriend(picker, kWangLei);
        ovtest::clickFriend(picker, kLiNa);
        ok(picker);
    });
    // The user was not clicked, yet comes first; the others keep the order of the clicks, Wang Lei
    // before Li Na.
    EXPECT_EQ(editor->pickedPeople(), (std::vector<uint32_t>{kMe, kWangLei, kLiNa}));
    // Each name is followed by a semicolon, the last one included.
    EXPECT_EQ(editor->userList()->text(), userName(kMe) + ";" + userName(kWangLei) + ";" + userName(kLiNa) + ";");
    EXPECT_TRUE(editor->scope().empty());

    // Opened again on the people; the company chosen instead replaces them.
    QString company;
    pickScope([&company](LwSelectRoleWnd* picker) {
        // Mode 1 goes with a scope of people; the third opening below expects mode 0 for a
        // company.
        EXPECT_EQ(picker->selectMode, 1);
        EXPECT_EQ(ovtest::pickedUids(picker), (std::vector<uint32_t>{kMe, kWangLei, kLiNa}));
        picker->showRecentTab();
        company = companyRow(picker)->data(ContactPickerWnd::NameRole).toString();
        // The scope is chosen by the organisation id from OrgIdRole, not by the row's IdRole,
        // which the delegate uses for its selection below.
        picker->preselectScope(companyRow(picker)->data(LwSelectRoleWnd::OrgIdRole).toUInt());
        ok(picker);
    });
    // People and company exclude each other: choosing the company also drops the user who had been
    // added in front.
    EXPECT_TRUE(editor->pickedPeople().empty());
    EXPECT_EQ(editor->kind(), 1);
    ASSERT_EQ(editor->scope().size(), 1u);
    EXPECT_EQ(editor->userList()->text(), company + ";");

    // Opened again, the company is preselected on the common tab.
    pickScope([](LwSelectRoleWnd* picker) {
        EXPECT_EQ(picker->selectMode, 0);
        EXPECT_EQ(picker->scopeType, 1);
        auto* list = picker->findChild<QListWidget*>("listCommonUse");
        // An unchecked cast: the common list must keep a ListItemDelegate, whose selectedUids
        // holds the marked rows.
        auto* delegate = static_cast<ListItemDelegate*>(list->itemDelegate());
        EXPECT_TRUE(delegate->selectedUids.count(companyRow(picker)->data(ContactPickerWnd::IdRole).toUInt()));
        QTest::mouseClick(picker->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    // Cancelling the picker leaves the company chosen before in place.
    EXPECT_EQ(editor->kind(), 1);
    EXPECT_EQ(editor->userList()->text(), company + ";");
}

TEST_F(LwKnowEditWndTest, anArticleWithoutScopeIsListedAsSendingAndAttachmentsGoAboveTheSendRow)
{
    ovtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("manual.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("handbook");
    file.close();
    // The answer must be waiting before the action is triggered, since the file dialog is asked
    // for during the trigger.
    FileDialogAnswerer::instance().setNextAnswer({path});
    // Tools are addressed by position, so an action inserted before the fourth one would break
    // this step.
    editor->tools()->actions().at(3)->trigger();
    ASSERT_TRUE(editor->attachments());
    auto* column = childOf<QVBoxLayout>(editor, "verticalLayout");
    // Index 4 of 6 items leaves a single item, index 5, below the attachments.
    EXPECT_EQ(column->indexOf(editor->attachments()), 4);
    EXPECT_EQ(column->count(), 6);
    editor->title()->insert("接入指南");
    editor->body()->insertPlainText("第一步：申请账号");
    editor->resize(900, 640);
    ovtest::saveScreenshot(editor->grab().toImage(), "lw-knowledge-editor");

    AddAttachmentWnd* strip = editor->attachments();
    // A failed upload ends the wait at once instead of using up the minute; the assertion after it
    // tells failure from success. Events are processed in the condition so that the upload can
    // report back.
    ASSERT_TRUE(ovtest::waitUntil(
        [strip] {
            QCoreApplication::processEvents();
            return strip->uploadedFileIds().size() == 1 || strip->hasFailed();
        },
        60000));
    ASSERT_FALSE(strip->hasFailed());
    // The model is shared and may already hold rows, so the count is compared with its value
    // before sending.
    const int before = LwtKnowledgeModel::instance(true)->rowCount();
    // Read before Send, because the editor goes away after sending and takes the strip with it.
    const int fileId = strip->uploadedFileIds().at(0);
    // The spy records signals from its construction on, so it must exist before the click.
    lwtest::PostedWorks posted;
    QTest::mouseClick(childOf<QPushButton>(editor, "Send"), Qt::LeftButton);
    EXPECT_TRUE(askedBoxes().isEmpty());
    LwtKnowledgeModel* model = LwtKnowledgeModel::instance(true);
    ASSERT_EQ(model->rowCount(), before + 1);
    bool listed = false;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex row = model->index(r, 0);
        if (row.data(LwtKnowledgeModel::TitleRole).toString() == "接入指南") {
            listed = true;
            // Read right after the click, before waiting for the core: the row appears while the
            // article is still on its way.
            EXPECT_EQ(row.data(LwtKnowledgeModel::SendStateRole).toInt(), 1);
            EXPECT_EQ(row.data(LwtKnowledgeModel::CreatorIdRole).toUInt(), kMe);
        }
    }
    EXPECT_TRUE(listed);
    LWCORE::LW_ARTICLE_DATA work;
    ASSERT_TRUE(posted.find("接入指南", work));
    // Articles carry type 0, where the task editor's test expects 1.
    EXPECT_EQ(work.type, 0);
    EXPECT_TRUE(work.sendscope.empty());
    EXPECT_EQ(work.orgid, 0u);
    EXPECT_EQ(work.groupid, 0u);
    ASSERT_EQ(work.files.size(), 1u);
    EXPECT_EQ(work.files[0].id, fileId);
    EXPECT_EQ(work.files[0].file_name, "manual.txt");
}

TEST_F(LwKnowEditWndTest, theScopeTravelsWithTheArticlePeopleWithoutTheUserOrTheCompany)
{
    // One spy covers both articles below; find() tells them apart by title.
    lwtest::PostedWorks posted;
    pickScope([](LwSelectRoleWnd* picker) {
        picker->showGroupTab();
        ovtest::clickFriend(picker, kWangLei);
        ovtest::clickFriend(picker, kLiNa);
        ok(picker);
    });
    editor->title()->setText("给两位同事");
    QTest::mouseClick(childOf<QPushButton>(editor, "Send"), Qt::LeftButton);
    LWCORE::LW_ARTICLE_DATA people;
    ASSERT_TRUE(posted.find("给两位同事", people));
    // The editor shows the user, Wang Lei and Li Na, but the article carries just the latter two.
    EXPECT_EQ(people.sendscope, (std::vector<uint32_t>{kWangLei, kLiNa}));
    EXPECT_EQ(people.orgid, 0u);

    // The sent editor must be destroyed first, or instance(true) could return it instead of a new
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor = LwKnowEditWnd::instance(true);
    editor->show();
    uint32_t orgId = 0;
    pickScope([&orgId](LwSelectRoleWnd* picker) {
        orgId = companyRow(picker)->data(LwSelectRoleWnd::OrgIdRole).toUInt();
        picker->preselectScope(orgId);
        ok(picker);
    });
    editor->title()->setText("给全公司");
    QTest::mouseClick(childOf<QPushButton>(editor, "Send"), Qt::LeftButton);
    LWCORE::LW_ARTICLE_DATA company;
    ASSERT_TRUE(posted.find("给全公司", company));
    // An article for people has orgid 0, and toUInt() gives 0 for a missing role, so the
    // comparison below would prove nothing with a zero id.
    EXPECT_NE(orgId, 0u);
    EXPECT_EQ(company.orgid, orgId);
    EXPECT_TRUE(company.sendscope.empty());
}

TEST_F(LwKnowEditWndTest, theEmoticonPickerBelongsToTheEditorAndGoesWithIt)
{
    editor->tools()->actions().at(0)->trigger();
    // QPointer becomes null when the object is destroyed, which makes the last check possible
    // without touching a dead pointer.
    QPointer<ChatEmoticonWnd> picker = ovtest::shownTopLevel<ChatEmoticonWnd>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->parentWidget(), editor);
    // It has a parent and is still a window of its own: it floats like a top-level window but is
    // destroyed with the editor.
    EXPECT_TRUE(picker->isWindow());
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
}

} // namespace

} // namespace lw_know_edit_wnd_test
