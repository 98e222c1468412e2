// The task panel over a signed-in account and its work server: a reply with
// text, a mention, a file and a picture reaches the server; the checks
// refuse in their order with their messages; replies pulled by the core show
// in the view of their own task only; the picture, file and drop limits; the
// panel's own screenshots; the pop-up placement; a look at the panel.
#include "client/litework/reader/LwTaskWidget.h"

#include "client/app/GlobalHotKey.h"
#include "client/app/User.h"
#include "client/chat/TxReplyReplyObject.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Menu.h"
#include "client/framework/ScreenCaptureWnd.h"
#include "client/litework/pickers/LwSendScopeWnd.h"
#include "client/litework/reader/LwTaskBrower.h"
#include "client/litework/reader/LwTxReplyData.h"
#include "client/litework/reader/tests/LwPanelFixture.h"
#include "core/filetransfer/FileMngr.h"
#include "richcore/rich/RichCore.h"
#include "sdk/litework/ilite_work_module.h"
#include "testing/TestSelection.h"
#include "testing/TestTime.h"
#include "testing/chat/AccountStores_p.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakeFileServer.h"
#include "testing/net/FakeHttpServer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <condition_variable>

namespace lw_task_widget_test {

namespace {

using namespace lwpanel;

// Set during static initialisation, before main, and ahead of signOut because variables in one
// file are initialised in the order they are written. The fixture and the sign-out environment
// both work through this one pointer.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// Signs out once, after every suite of the program.
class SignOut : public ::testing::Environment {
public:
    // gtest runs an environment's TearDown after the last suite of a round. The next round
    // therefore begins signed out, which is why the fixture remembers the round it signed in for
    // and not just a flag.
    void TearDown() override { atttest::signedOut(*session); }
};
::testing::Environment* const signOut = ovtest::addEnvironment(new SignOut);

// The picture uploads of the file server: answered with a URL, refused, or
// held until released.
struct PictureUploads {
    enum Mode { Accept, Refuse, Hold };
    // Guards mode and count. The upload handler takes it while it serves a request, and the test
    // takes it in set(), so a switch of mode cannot fall between the handler's check and its wait.
    std::mutex lock;
    std::condition_variable released;
    Mode mode = Accept;
    int count = 0;
    // Changing the mode also wakes the handlers that are waiting. Those held by Hold look at the
    // mode again and answer as the new one says, so set(Accept) both resets the server and lets
    // held uploads finish.
    void set(Mode m)
    {
        std::lock_guard<std::mutex> guard(lock);
        mode = m;
        released.notify_all();
    }
};

// The sign-in, the scripted replies and the upload mode are static and shared by the tests, while
// gtest builds a new fixture, and so a new panel and temporary folder, for each test. The
// parameterised suite below derives from this class, so it shares the same account.
class LwTaskWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Once a round: a later round of the program starts signed out, with
        // a file server of its own.
        if (signedInRound == ovtest::repeatRound())
            return;
        // The round is recorded after this assertion. If the sign-in fails, the function returns
        // with the old round still stored, and the next suite built on this fixture tries again
        // instead of running signed out.
        ASSERT_TRUE(signInWithWorks(*session, account, replies));
        signedInRound = ovtest::repeatRound();
        // Answers each upload according to the mode in force when the wait ends. Under Hold the
        // request blocks until set() picks another mode or the scaled 60 seconds run out, after
        // which it is answered as accepted.
        session->files().setHandler([](const ovtest::RecordedRequest&) {
            std::unique_lock<std::mutex> guard(uploads.lock);
            uploads.released.wait_for(guard, ovtest::scaled(std::chrono::seconds(60)),
                                      [] { return uploads.mode != PictureUploads::Hold; });
            if (uploads.mode == PictureUploads::Refuse)
                return ovtest::HttpReply::make(500);
            // The counter is raised while the lock is held and is not reset between tests, so each
            // accepted picture gets a URL of its own: the first is numbered 1, the second 2. Tests
            // compare the prefix and not the number.
            return ovtest::HttpReply::make(200, "https://img.test/reply/" + std::to_string(++uploads.count) +
                                                    ".png");
        });
    }
    void SetUp() override
    {
        // Both answerers are singletons that outlive a test. Questions recorded or answers queued
        // by an earlier test would otherwise show up in asked() or be handed to the wrong dialog.
        MsgBoxAnswerer::instance().clear();
        FileDialogAnswerer::instance().clear();
        uploads.set(PictureUploads::Accept);
        panel.resize(737, 640);
        panel.show();
        // The tests click real widget positions and check isVisible(), so the window has to be on
        // screen before the body starts.
        ASSERT_TRUE(ovtest::waitExposed(&panel));
    }
    void TearDown() override
    {
        // Runs before the panel member is destroyed, so an upload still held by a test that
        // stopped early is released while its panel exists.
        uploads.set(PictureUploads::Accept);
        // A queued answer that no box took fails the test. Each setNextAnswer() therefore also
        // claims that a box or dialog really opens.
        EXPECT_EQ(MsgBoxAnswerer::instance().pendingAnswers(), 0);
        EXPECT_EQ(FileDialogAnswerer::instance().pendingAnswers(), 0);
    }

    template <class T = QPushButton> T* child(const char* name) const
    {
        T* found = panel.findChild<T*>(QLatin1String(name));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer. The name in the message tells which widget is missing.
        EXPECT_TRUE(found) << name;
        return found;
    }
    void click(const char* name) const { QTest::mouseClick(child(name), Qt::LeftButton); }
    // The input's send key, as the user's setting has it.
    void pressSendKey() const
    {
        // The setting is read at the moment of the key press, so the tests that send by key hold
        // whether the account sends with Enter or with Ctrl+Enter.
        const bool ctrl = User::instance(true)->config.sendMsgOnCtrlKey;
        QTest::keyClick(panel.input(), Qt::Key_Return, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    }
    // The texts of the boxes shown since the last clear(), in order. Comparing the result with a
    // list of one text proves both the wording and that no second box followed.
    QStringList asked() const
    {
        QStringList texts;
        for (const auto& question : MsgBoxAnswerer::instance().asked())
            texts << question.text;
        return texts;
    }
    // Pictures through the picture button's dialog.
    void choosePictures(const QStringList& paths)
    {
        // The answer has to be queued before the click, since the click is what opens the dialog
        // that takes it.
        FileDialogAnswerer::instance().setNextAnswer(paths);
        click("btnTaskPic");
    }
    // Waits until no picture of the strip is uploading.
    bool picturesSettled() const
    {
        // State 0 means still uploading; any other state, a failed upload included, counts as
        // settled. The strip is dereferenced without a check, so call this only once the panel has
        // a picture strip.
        return waitFor([this] {
            LwAttachmentWnd* strip = panel.pictureWnd();
            for (int state : uploadStates(*strip))
                if (state == 0)
                    return false;
            return true;
        });
    }
    QString file(const std::string& name, qint64 size = 10)
    {
        // The size is the number of bytes the panel sees, which lets the limit tests ask for a
        // file of exact length. The file lives in the test's temporary folder.
        return QString::fromStdString(atttest::sparseFile(dir.file(name), size));
    }
    // Names are the prefix and an index, so files(3, "three") gives three0.txt to three2.txt. Use
    // a different prefix for each batch in one test, or the later batch would name the same paths.
    QStringList files(int count, const std::string& prefix)
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << file(prefix + std::to_string(i) + ".txt");
        return list;
    }
    // Replies the server received, once the work module has sent what it had.
    size_t postedCount() const
    {
        // Without this wait a reply still queued in the work module would be missed. That matters
        // most where a test claims that nothing was sent, since there is no arrival to wait for.
        QtOrvanClient::instance()->GetLiteWorkMdl()->wait_idle();
        // The work server is shared by the tests and keeps the earlier replies, so callers compare
        // with a count taken beforehand and not with a fixed number.
        return postedReplies(session->work()).size();
    }
    // Ids above those of the replies handed out before: the server hands
    // out only replies newer than the newest the client holds.
    static int64_t newReplyId()
    {
        // The first id handed out is 501. The counter is static and never goes back, so ids keep
        // rising from one test to the next.
        static int64_t last = 500;
        return ++last;
    }
    // Reply ids of the view's author lines, top to bottom.
    std::vector<int64_t> shownReplies() const
    {
        // A reply can span several text blocks that carry its data. Counting only blocks in the
        // AuthorLine state gives one id for each author line, and blocks without reply data are
        // passed over because the cast yields null.
        std::vector<int64_t> ids;
        for (QTextBlock b = panel.browser()->document()->begin(); b.isValid(); b = b.next()) {
            auto* reply = dynamic_cast<LwTxReplyData*>(b.userData());
            if (reply && b.userState() == LwTxReplyData::AuthorLine)
                ids.push_back(reply->reply().replyid);
        }
        return ids;
    }

    static int signedInRound;
    static ovtest::ChatAccount account;
    // The server reads these while the client pulls, so tests change byWork only with replies.lock
    // held.
    static ServerReplies replies;
    static PictureUploads uploads;
    // Declared before the panel and so destroyed after it: the files the panel's strips point to
    // still exist while the panel is being torn down.
    ovtest::TempDir dir;
    LwTaskWidget panel{nullptr};
};

// Starts at a value meant to match no round, so the first suite signs in.
int LwTaskWidgetTest::signedInRound = -1;
ovtest::ChatAccount LwTaskWidgetTest::account;
ServerReplies LwTaskWidgetTest::replies;
PictureUploads LwTaskWidgetTest::uploads;

TEST_F(LwTaskWidgetTest, theToolBarHoldsItsButtonsInOrderAndHidesTheChatOnes)
{
    QStringList shown;
    // findChildren gives the order of the object tree, not of the screen. The buttons are sorted
    // by their x in window coordinates, which stay comparable even if the buttons have different
    // parents.
    const QList<QPushButton*> buttons = panel.findChildren<QPushButton*>();
    std::vector<QPushButton*> ordered(buttons.begin(), buttons.end());
    std::sort(ordered.begin(), ordered.end(), [](QPushButton* a, QPushButton* b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    for (QPushButton* button : ordered) {
        // Hidden buttons are left out here, so the expected list proves two things at once: the
        // order of the six shown and that no other button is visible.
        if (button->isVisible())
            shown << button->objectName();
    }
    EXPECT_EQ(shown, QStringList({"btnTaskFace", "btnTaskPic", "btnTaskSendFile", "btnTaskAt",
                                  "btnTaskScrnShot", "btnTaskRe"}));
    EXPECT_EQ(child("btnTaskScrnShot")->toolTip(), QStringLiteral("屏幕截图 Ctrl+Alt+A"));
    EXPECT_EQ(child("btnTaskRe")->text(), QStringLiteral("回复"));
    EXPECT_EQ(panel.input()->objectName(), QStringLiteral("LwTaskEditInput"));
    EXPECT_EQ(panel.input()->height(), 77);
    EXPECT_EQ(panel.browser()->objectName(), QStringLiteral("lwtaskbrower"));
    ASSERT_TRUE(panel.screenShotMenu());
    ASSERT_EQ(panel.screenShotMenu()->actions().size(), 2);
    EXPECT_EQ(panel.screenShotMenu()->actions()[1]->text(), QStringLiteral("截图时隐藏当前窗口"));
    EXPECT_TRUE(panel.screenShotMenu()->actions()[1]->isCheckable());
}

TEST_F(LwTaskWidgetTest, aReplyReachesTheServerWithItsTextMentionFileAndPicture)
{
    ovtest::FakeFileServer fileServer;
    FileMngr* transfers = QtOrvanClient::instance()->FTMngr();
    // The transfer manager belongs to the client and outlives this test, while fileServer is a
    // local. The address is therefore set for the uploads and changed again once they are done.
    transfers->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    panel.showWork(kOpenTask);
    ASSERT_EQ(panel.browser()->work.title, "准备季度评审材料");

    // The @ button's list hands the picked member to the input.
    click("btnTaskAt");
    LwSendScopeWnd* mentions = panel.findChild<LwSendScopeWnd*>();
    ASSERT_TRUE(mentions);
    EXPECT_EQ(mentions->listMode, 1);
    // Emitting the list's own signal stands in for the user's pick, so the test covers what the
    // panel does with a picked member and not how the list draws or finds it.
    emit mentions->signal_LwMemClicked(kWangLei, QStringLiteral("王磊"), mentions);
    panel.input()->insertPlainText(QStringLiteral("材料已放到共享盘"));

    FileDialogAnswerer::instance().setNextAnswer({file("评审.pdf", 20000)});
    click("btnTaskSendFile");
    choosePictures({pictureFile(dir, "图表.png", {120, 80}, QColor("#4a9eea"))});
    // The reply has to wait for the upload to finish: sending earlier would be refused with the
    // message about attachments still uploading. The strip is checked for null first because it is
    // created when a file is added.
    ASSERT_TRUE(waitFor([&] {
        LwAttachmentWnd* strip = panel.attachmentWnd();
        return strip && strip->uploadedFileIds().size() == 1;
    }));
    ASSERT_TRUE(picturesSettled());
    transfers->setFileServer("", 0);

    // Taken after the uploads and right before the click, so the wait for before + 1 sees this
    // reply alone, and back() below is its body.
    const size_t before = postedCount();
    click("btnTaskRe");
    EXPECT_TRUE(asked().isEmpty()) << asked().join("; ").toStdString();
    ASSERT_TRUE(waitFor([&] { return postedCount() == before + 1; }));
    const Json::Value body = postedReplies(session->work()).back();
    EXPECT_EQ(body["workid"].asInt64(), kOpenTask);
    const Json::Value content = replyContent(body);
    EXPECT_NE(content["html"].asString().find("材料已放到共享盘"), std::string::npos) << content["html"];
    EXPECT_EQ(content["from"].asString(), "pc");
    ASSERT_EQ(content["ats"].size(), 1u);
    EXPECT_EQ(content["ats"][0]["uid"].asUInt(), kWangLei);
    EXPECT_EQ(content["ats"][0]["name"].asString(), "王磊");
    ASSERT_EQ(content["files"].size(), 1u) << content;
    EXPECT_EQ(content["files"][0]["name"].asString(), "评审.pdf");
    EXPECT_EQ(content["files"][0]["size"].asInt64(), 20000);
    ASSERT_EQ(content["imgs"].size(), 1u);
    EXPECT_EQ(content["imgs"][0]["url"].asString().rfind("https://img.test/reply/", 0), 0u);
    // 204 is the attribute in which an answer carries the person answered, as the next test reads
    // it. A plain reply must not have it.
    EXPECT_TRUE(replyAttribute(body, 204).isNull()) << "no answered reply";

    // The input and both strips are emptied and the strips hidden.
    EXPECT_TRUE(panel.input()->toPlainText().isEmpty());
    EXPECT_TRUE(panel.attachmentWnd()->items().isEmpty());
    EXPECT_TRUE(panel.pictureWnd()->items().isEmpty());
    EXPECT_FALSE(panel.attachmentWnd()->isVisible());
    EXPECT_FALSE(panel.pictureWnd()->isVisible());
}

TEST_F(LwTaskWidgetTest, anAnsweredReplyNamesItsAuthorAndTheEnterKeySends)
{
    const int64_t question = newReplyId();
    {
        // The reply has to be in place before showWork() makes the client pull, and the lock keeps
        // the server from reading the list half written.
        std::lock_guard<std::mutex> guard(replies.lock);
        replies.byWork[kOpenTask] = {serverReply(kOpenTask, question, kLiNa, "封面用哪版？")};
    }
    panel.showWork(kOpenTask);
    // Looks for the id among those shown instead of comparing the whole list, because other tests
    // also script replies for the open task and those may still be in the view.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<int64_t> shown = shownReplies();
        return std::find(shown.begin(), shown.end(), question) != shown.end();
    }));
    const size_t before = postedCount();
    // What the answer link writes into the input.
    QTextCursor cursor = panel.input()->textCursor();
    panel.input()->replyObject()->insertReply(cursor, kLiNa, QStringLiteral("回复 李娜："));
    panel.input()->insertPlainText(QStringLiteral("用第二版"));
    pressSendKey();
    ASSERT_TRUE(waitFor([&] { return postedCount() == before + 1; }));
    const Json::Value body = postedReplies(session->work()).back();
    const Json::Value target = replyAttribute(body, 204);
    EXPECT_EQ(target["slaveid"].asUInt(), kLiNa);
    // The text put into the input was 回复 李娜： but the server gets 李娜, so the word before the name
    // and the colon after it are dropped on the way.
    EXPECT_EQ(target["strval"].asString(), "李娜");
}

// One refused reply: what is wrong with it and the single message expected. The label becomes the
// last part of the test's name, so it may hold only letters, digits and underscores.
struct CheckCase {
    enum Files { NoFiles, FailedFile, StalledFiles };
    const char* label;
    int64_t work;
    const char* text; // typed into the input; nullptr: 5001 characters
    Files files;
    PictureUploads::Mode picture; // a picture uploading this way; Accept: none
    bool byEnter;
    const char* message;
};

// Adds the parameter to the same fixture, so SetUp, TearDown and the static account apply to these
// cases too.
class LwTaskWidgetCheckTest : public LwTaskWidgetTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(LwTaskWidgetCheckTest, theFirstFailingCheckShowsItsMessageAndKeepsTheReply)
{
    const CheckCase& c = GetParam();
    panel.showWork(c.work);
    // The null text becomes 5001 characters, one over the limit. An empty text inserts nothing and
    // leaves the input empty.
    panel.input()->insertPlainText(c.text ? QString::fromUtf8(c.text) : QString(5001, QChar(u'字')));
    // Uploads to a file server that refuses the passport, or never answers.
    ovtest::FakeFileServer refusing;
    // Turning down each passport makes the upload fail for good, which gives the strip the failed
    // item the check looks for.
    refusing.setPassportCheck([](uint32_t, const std::string&) { return false; });
    ovtest::FakeHttpServer silent;
    ovtest::HttpReply never;
    // A stalled reply keeps the request open without an answer, so the files stay in the uploading
    // state for as long as the check needs.
    never.stall = true;
    silent.setDefaultReply(never);
    FileMngr* transfers = QtOrvanClient::instance()->FTMngr();
    if (c.files == CheckCase::FailedFile) {
        transfers->setFileServer("127.0.0.1", static_cast<uint16_t>(refusing.port()));
        FileDialogAnswerer::instance().setNextAnswer({file("失败.txt")});
        click("btnTaskSendFile");
        ASSERT_TRUE(waitFor([&] { return panel.attachmentWnd()->hasFailedItem(); }));
    } else if (c.files == CheckCase::StalledFiles) {
        transfers->setFileServer("127.0.0.1", static_cast<uint16_t>(silent.port()));
        FileDialogAnswerer::instance().setNextAnswer(files(2, "stalled"));
        click("btnTaskSendFile");
        // One request is enough to know that uploading has begun. Waiting for both would depend on
        // how many files the client sends at once.
        ASSERT_TRUE(silent.waitForRequests(1, 60000));
    }
    transfers->setFileServer("", 0);
    if (c.picture != PictureUploads::Accept) {
        uploads.set(c.picture);
        choosePictures({pictureFile(dir, "p.png", {40, 40}, Qt::red)});
        // A refused picture must have failed before sending, or the message would be the one for
        // pictures still uploading. A held one must not be waited for here, as it settles only
        // after the mode changes.
        if (c.picture == PictureUploads::Refuse) {
            ASSERT_TRUE(picturesSettled());
        }
    }
    // Read back from the input and not taken from the case, so the later comparison shows exactly
    // whether the refused send changed anything.
    const QString typed = panel.input()->toPlainText();
    const size_t before = postedCount();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    if (c.byEnter)
        pressSendKey();
    else
        click("btnTaskRe");
    // A list of one message shows that the panel stopped at the first failing check. A closed task
    // with an empty input, for example, gives the closed-task text and no second box for the empty
    // reply.
    EXPECT_EQ(asked(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(panel.input()->toPlainText(), typed) << "the input is kept";
    if (c.files != CheckCase::NoFiles) {
        EXPECT_FALSE(panel.attachmentWnd()->items().isEmpty()) << "the strip is kept";
    }
    // Lets the held picture finish before the server's count is compared, so the check below also
    // shows that a reply is not sent late, once its upload completes.
    uploads.set(PictureUploads::Accept);
    if (panel.pictureWnd()) {
        ASSERT_TRUE(picturesSettled());
    }
    EXPECT_EQ(postedCount(), before);
    if (panel.attachmentWnd())
        panel.attachmentWnd()->close();
    silent.stop();
}

// Two cases break two rules at once and so fix the order: closed task before empty input, and
// empty input before failed attachment. The others break one rule each and fix its wording.
INSTANTIATE_TEST_SUITE_P(
    Checks, LwTaskWidgetCheckTest,
    ::testing::Values(CheckCase{"closedTaskBeforeEmptyInput", kClosedTask, "", CheckCase::NoFiles,
                                PictureUploads::Accept, false, "关闭的任务不能回复。"},
                      CheckCase{"closedTaskByEnter", kClosedTask, "好的", CheckCase::NoFiles,
                                PictureUploads::Accept, true, "关闭的任务不能回复。"},
                      CheckCase{"emptyBeforeFailedAttachment", kOpenTask, "", CheckCase::FailedFile,
                                PictureUploads::Accept, false, "回复内容为空。"},
                      CheckCase{"failedAttachment", kOpenTask, "见附件", CheckCase::FailedFile,
                                PictureUploads::Accept, false, "请删除或重新上传添加失败的附件。"},
                      CheckCase{"attachmentsUploading", kOpenTask, "见附件", CheckCase::StalledFiles,
                                PictureUploads::Accept, false, "正在上传附件，请稍后再试!"},
                      CheckCase{"removedMember", kLeftTask, "我来跟进", CheckCase::NoFiles,
                                PictureUploads::Accept, false, "您已不在该任务，不能回复了。"},
                      CheckCase{"overTheLengthLimit", kOpenTask, nullptr, CheckCase::NoFiles,
                                PictureUploads::Accept, false, "发送消息内容超过5000字，请分条发送。"},
                      CheckCase{"pictureUploading", kOpenTask, "看图", CheckCase::NoFiles,
                                PictureUploads::Hold, false, "当前有正在上传的图片，请等待。"},
                      CheckCase{"pictureFailed", kOpenTask, "看图", CheckCase::NoFiles,
                                PictureUploads::Refuse, false, "当前有上传失败的图片。"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.label); });

TEST_F(LwTaskWidgetTest, aMentionAloneIsSentAndTheLengthLimitCountsCharacters)
{
    panel.showWork(kOpenTask);
    const size_t before = postedCount();
    emit child<QPushButton>("btnTaskAt")->clicked();
    LwSendScopeWnd* mentions = panel.findChild<LwSendScopeWnd*>();
    ASSERT_TRUE(mentions);
    emit mentions->signal_LwMemClicked(kLiNa, QStringLiteral("李娜"), mentions);
    click("btnTaskRe");
    ASSERT_TRUE(waitFor([&] { return postedCount() == before + 1; }));
    EXPECT_EQ(replyContent(postedReplies(session->work()).back())["ats"][0]["uid"].asUInt(), kLiNa);

    // The character takes three bytes in UTF-8, so this text is 15000 bytes long and still goes.
    // Together with the refused case of 5001 this puts the limit at exactly 5000 characters.
    panel.input()->setPlainText(QString(5000, QChar(u'字')));
    click("btnTaskRe");
    ASSERT_TRUE(waitFor([&] { return postedCount() == before + 2; })) << "5000 characters still go";
    // Covers both sends of the test: neither the mention without text nor the full-length text
    // raised a box.
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(LwTaskWidgetTest, repliesPulledByTheCoreShowInTheViewOfTheirOwnTask)
{
    const int64_t first = newReplyId();
    const int64_t second = newReplyId();
    {
        std::lock_guard<std::mutex> guard(replies.lock);
        replies.byWork[kClosedTask] = {serverReply(kClosedTask, first, kLiNa, "已检查"),
                                       serverReply(kClosedTask, second, kWangLei, "收到")};
    }
    panel.showWork(kClosedTask);
    // The exact list can be compared here because this is the one test in the suite that scripts
    // replies for the closed task. It also proves the order, older reply first.
    ASSERT_TRUE(waitFor([&] { return shownReplies() == std::vector<int64_t>({first, second}); }));
    EXPECT_EQ(panel.browser()->work.workid, kClosedTask);

    // A result for another work with this view's pull id changes nothing;
    // readers of another work neither.
    const std::string pull = panel.browser()->firstPullId;
    // The pull id is the view's own and the work id is not. A view that matched on the pull id
    // alone would take this result as its own.
    emit QtOrvanClient::instance()->LwPullReplyResult(pull, kOpenTask, 1, {newReplyId()}, {}, Orvan::OK);
    emit QtOrvanClient::instance()->LwWorkReadMemberResult(kOpenTask, {kLiNa});
    // Delivers anything queued by the two signals. Without it the next check could pass simply
    // because the change had not been handled yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownReplies(), std::vector<int64_t>({first, second}));
}

TEST_F(LwTaskWidgetTest, pictureLimits)
{
    panel.showWork(kOpenTask);
    // 12 x 1024 x 1024 is 12582912, so this file is exactly at the limit and is taken, while the
    // next one is a single byte over it.
    const QString exact = file("exact.png", 12582912);
    const QString over = file("over.png", 12582913);
    const QString small = pictureFile(dir, "small.png", {20, 20}, Qt::blue);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The large file stands in the middle on purpose: the small one after it must still be added,
    // which shows that a refusal skips one file and does not end the batch.
    choosePictures({exact, over, small});
    EXPECT_EQ(asked(), QStringList{QStringLiteral("图片“%1”超过12M，建议以附件方式发送。").arg(over)});
    ASSERT_EQ(panel.pictureWnd()->items().size(), 2) << "the large one only is skipped";

    // A picture already held adds nothing and says nothing.
    MsgBoxAnswerer::instance().clear();
    choosePictures({small});
    EXPECT_EQ(panel.pictureWnd()->items().size(), 2);
    EXPECT_TRUE(asked().isEmpty());

    QStringList six;
    for (int i = 0; i < 6; ++i)
        six << pictureFile(dir, "six" + std::to_string(i) + ".png", {20, 20}, Qt::green);
    choosePictures(six);
    // The two pictures held plus these six make eight, leaving room for one.
    ASSERT_EQ(panel.pictureWnd()->items().size(), 8);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // Eight and two make ten, over the limit of nine. The batch is refused whole: the strip stays
    // at eight and is not filled up with the first of the two.
    choosePictures(
        {pictureFile(dir, "n1.png", {20, 20}, Qt::gray), pictureFile(dir, "n2.png", {20, 20}, Qt::gray)});
    EXPECT_EQ(asked(), QStringList{QStringLiteral("最多可添加9个图片")});
    EXPECT_EQ(panel.pictureWnd()->items().size(), 8) << "neither is added";
    ASSERT_TRUE(picturesSettled());
}

TEST_F(LwTaskWidgetTest, fileLimitsOfTheButtonAndOfADrop)
{
    panel.showWork(kOpenTask);
    // Sends the input the same pair of events as a real drag, enter and then drop, and returns
    // whether the enter was accepted. The mime data is a local that lives through both events,
    // which hold just a pointer to it.
    const auto drop = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.input(), &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.input(), &dropped);
        return accepted;
    };
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // Eleven is one over the limit. The batch is refused before any strip is created, so the strip
    // is still null afterwards.
    drop(files(11, "eleven"));
    EXPECT_EQ(asked(), QStringList{QStringLiteral("最多可添加10个附件")});
    EXPECT_FALSE(panel.attachmentWnd()) << "nothing added";

    FileDialogAnswerer::instance().setNextAnswer(files(3, "three"));
    click("btnTaskSendFile");
    ASSERT_EQ(panel.attachmentWnd()->items().size(), 3);
    // The drop checks only its own count.
    panel.input()->setPlainText(QStringLiteral("附件见下"));
    // Ten files are within the drop's own limit, and the three already held are not added to it,
    // so the strip ends with 13.
    EXPECT_TRUE(drop(files(10, "ten")));
    EXPECT_EQ(panel.attachmentWnd()->items().size(), 13);
    EXPECT_EQ(panel.input()->toPlainText(), QStringLiteral("附件见下")) << "no paths typed into the input";
    // The button checks the sum.
    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // Here the 13 held count as well: 13 and 1 make 14, over ten, so even a single file is
    // refused.
    FileDialogAnswerer::instance().setNextAnswer(files(1, "one"));
    click("btnTaskSendFile");
    EXPECT_EQ(asked(), QStringList{QStringLiteral("最多可添加10个附件")});
    EXPECT_EQ(panel.attachmentWnd()->items().size(), 13);

    // A drag of folders only is not the panel's.
    QDir(QString::fromStdString(dir.path())).mkdir("folder");
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("folder")))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    // The filter is called directly because sending the event would mix the panel's decision with
    // the input's own handling. False means the panel leaves the event to the input.
    EXPECT_FALSE(panel.eventFilter(panel.input(), &enter));
}

TEST_F(LwTaskWidgetTest, tenFilesAddedAndRemovedLeaveRoomForTheNext)
{
    panel.showWork(kOpenTask);
    FileDialogAnswerer::instance().setNextAnswer(files(10, "ten"));
    click("btnTaskSendFile");
    LwAttachmentWnd* strip = panel.attachmentWnd();
    ASSERT_EQ(strip->items().size(), 10);
    // The user removes them one by one with their delete buttons.
    while (!strip->items().isEmpty()) {
        const int left = strip->items().size();
        // Painting the strip first means closeRect is read after the current items were drawn,
        // since the positions shift with each removal.
        strip->grab();
        const QPoint button = strip->items().first().closeRect.center();
        atttest::mouse(strip, QEvent::MouseButtonPress, button, Qt::LeftButton, Qt::LeftButton);
        atttest::mouse(strip, QEvent::MouseButtonRelease, button, Qt::LeftButton, Qt::NoButton);
        // Also ends the loop: if a click removed nothing, the assertion leaves the test instead of
        // letting it click for ever.
        ASSERT_EQ(strip->items().size(), left - 1);
    }

    FileDialogAnswerer::instance().setNextAnswer(files(1, "eleventh"));
    // The limit has to count the files held now and not those ever added. After ten removals the
    // sum is 0 and 1, so no box appears.
    click("btnTaskSendFile");
    EXPECT_TRUE(asked().isEmpty()) << asked().join("|").toStdString();
    ASSERT_EQ(panel.attachmentWnd()->items().size(), 1);
}

TEST_F(LwTaskWidgetTest, screenshotsOfThePanelLandInItsPictureStripUpToNine)
{
    panel.showWork(kOpenTask);
    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    QImage shot(64, 48, QImage::Format_RGB32);
    shot.fill(Qt::magenta);
    // Plays one whole capture for the given window, feeding in a prepared image in place of the
    // screen. A capture window may or may not exist by then, hence the check before cancel().
    const auto capture = [&](QWidget* origin) {
        // The capture window hands its picture over, then lets go.
        hotKey->startScreenShotFor(origin);
        hotKey->slotScrnShotCompleted(shot, true);
        if (ScreenCaptureWnd* window = ScreenCaptureWnd::screenCaptureWnd())
            window->cancel();
    };
    // Another window's capture first: the panel's own still count after it.
    QWidget other;
    capture(&other);
    // The picture belonged to another window, so the panel must ignore it and not even create its
    // strip.
    EXPECT_FALSE(panel.pictureWnd());
    click("btnTaskScrnShot");
    EXPECT_EQ(hotKey->originWindow(), &panel);
    capture(&panel);
    ASSERT_TRUE(panel.pictureWnd());
    ASSERT_EQ(panel.pictureWnd()->items().size(), 1);
    EXPECT_TRUE(panel.pictureWnd()->items()[0].file.fileName().endsWith(".png"));
    EXPECT_EQ(panel.pictureWnd()->objectName(), QStringLiteral("taskpicturewnd"));

    QStringList more;
    for (int i = 0; i < 8; ++i)
        more << pictureFile(dir, "m" + std::to_string(i) + ".png", {20, 20}, Qt::cyan);
    choosePictures(more);
    // One screenshot and eight chosen files make nine, which is still allowed; the next capture is
    // the first over the limit.
    ASSERT_EQ(panel.pictureWnd()->items().size(), 9);
    const QDir shots = panel.pictureWnd()->items()[0].file.absoluteDir();
    // The first item is the screenshot, so this is the folder where captures are saved. Comparing
    // its listing before and after shows that a refused capture leaves no file behind.
    const QStringList kept = shots.entryList({QStringLiteral("*.png")}, QDir::Files);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    capture(&panel);
    EXPECT_EQ(asked(), QStringList{QStringLiteral("最多可添加9个图片")});
    EXPECT_EQ(panel.pictureWnd()->items().size(), 9);
    EXPECT_EQ(shots.entryList({QStringLiteral("*.png")}, QDir::Files), kept) << "no file of the refused one";
    ASSERT_TRUE(picturesSettled());
}

TEST_F(LwTaskWidgetTest, withHidingOnTheMenuTheWindowHidesForItsCaptureAndComesBack)
{
    panel.showWork(kOpenTask);
    QAction* hide = panel.screenShotMenu()->actions().at(1);
    // The setting belongs to the user's configuration and outlives the panel, so it is put back at
    // the end for the tests that follow.
    const bool was = User::instance(true)->config.hideOnScrnShot;
    // Triggering toggles the box, so the assertion after it holds only if the setting was off when
    // the test began.
    hide->trigger();
    ASSERT_TRUE(User::instance(true)->config.hideOnScrnShot) << "the menu's box is the user's setting";

    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    QImage shot(32, 32, QImage::Format_RGB32);
    shot.fill(Qt::darkGreen);
    panel.screenShotMenu()->actions().at(0)->trigger();
    EXPECT_EQ(hotKey->originWindow(), &panel);
    EXPECT_FALSE(panel.isVisible()) << "hidden while capturing";
    hotKey->slotScrnShotCompleted(shot, true);
    if (ScreenCaptureWnd* window = ScreenCaptureWnd::screenCaptureWnd())
        window->cancel();
    EXPECT_TRUE(panel.isVisible());
    ASSERT_TRUE(panel.pictureWnd());
    EXPECT_EQ(panel.pictureWnd()->items().size(), 1);
    ASSERT_TRUE(picturesSettled());

    // A cancelled capture brings the window back too.
    panel.screenShotMenu()->actions().at(0)->trigger();
    EXPECT_FALSE(panel.isVisible());
    // The capture can be called off in two ways: by its window if there is one, otherwise by
    // reporting completion with no image and false. In both cases the panel must be visible again.
    if (ScreenCaptureWnd* window = ScreenCaptureWnd::screenCaptureWnd())
        window->cancel();
    else
        hotKey->slotScrnShotCompleted(QImage(), false);
    EXPECT_TRUE(panel.isVisible());
    User::instance(true)->config.setHideOnScrnShot(was);
}

TEST_F(LwTaskWidgetTest, aPickedEmoticonGoesToTheInputAndItsWindowCloses)
{
    const EMOSTRUCT* first = RichCore::EChStructFromIndex(0);
    ASSERT_TRUE(first) << "no emoticon table";
    // A press without a release, as the picker is expected to be open as soon as the button goes
    // down.
    QTest::mousePress(child("btnTaskFace"), Qt::LeftButton);
    // Picking an emoticon may delete the window, and a QPointer turns null then, which keeps the
    // later check valid.
    QPointer<ChatEmoticonWnd> picker = panel.emoticonWnd();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->parentWidget(), nullptr);
    EXPECT_EQ(picker->y() + picker->height(), child("btnTaskFace")->mapToGlobal(QPoint()).y())
        << "its bottom meets the button's top";
    const std::string id = first->id;
    emit picker->emoSelected(id);
    // deleteLater() takes effect only when its event is handled. Sending those events now makes a
    // deleted picker show as null; one that is merely hidden is accepted as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull() || !picker->isVisible());
    EXPECT_TRUE(panel.input()->toHtml().contains(QString::fromStdString(RichCore::EChPathFromId(id))));
    // An image counts as one object replacement character in plain text, so equality proves that
    // exactly one picture was inserted, with no text beside it.
    EXPECT_EQ(panel.input()->toPlainText(), QString(QChar::ObjectReplacementCharacter));
}

// The anchor is the button's top left corner and expected is the pop-up's.
struct PopupCase {
    const char* label;
    QPoint anchor;
    QPoint expected;
};

class LwPopupPositionTest : public ::testing::TestWithParam<PopupCase> {};

TEST_P(LwPopupPositionTest, aPopupSitsCentredOverItsButtonInsideTheScreen)
{
    // A 200 x 150 pop-up over a 24 px button; the area ends at x 1279.
    EXPECT_EQ(LwWorkWidget::popupPosition(GetParam().anchor, 24, QSize(200, 150), 1279), GetParam().expected);
}

// Centred: 400 + 12 - 100 = 312, and 600 - 150 = 450 puts the bottom on the button. At 90 the sum
// is 2 and becomes 6; 94 gives 6 and 95 gives 7 unchanged. At 1190 the sum is 1102, whose right
// edge of 1302 passes 1279, so x becomes 1279 - 200 - 6 = 1073.
INSTANTIATE_TEST_SUITE_P(Placement, LwPopupPositionTest,
                         ::testing::Values(PopupCase{"centred", {400, 600}, {312, 450}},
                                           PopupCase{"nearTheLeftEdge", {90, 600}, {6, 450}},
                                           PopupCase{"justPastFive", {94, 600}, {6, 450}},
                                           PopupCase{"leftAtSix", {95, 600}, {7, 450}},
                                           PopupCase{"nearTheRightEdge", {1190, 600}, {1073, 450}}),
                         [](const ::testing::TestParamInfo<PopupCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(LwTaskWidgetTest, aTaskWithRepliesPicturesAndAttachmentsLooksFinished)
{
    {
        std::lock_guard<std::mutex> guard(replies.lock);
        replies.byWork[kOpenTask] = {
            serverReply(kOpenTask, newReplyId(), kLiNa, "目录已经整理好了，请大家看一下第三部分。"),
            serverReply(kOpenTask, newReplyId(), kWangLei, "第三部分的数据我周四前补齐。")};
    }
    ovtest::FakeFileServer fileServer;
    FileMngr* transfers = QtOrvanClient::instance()->FTMngr();
    transfers->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    panel.resize(737, 820);
    panel.showWork(kOpenTask);
    // At least two and not exactly two, because replies of other tests for the open task may be in
    // the view as well.
    ASSERT_TRUE(waitFor([&] { return shownReplies().size() >= 2; }));
    panel.input()->insertPlainText(QStringLiteral("好的，我来汇总最终版本。"));
    FileDialogAnswerer::instance().setNextAnswer(
        {file("季度评审.pptx", 2400000), file("数据表.xlsx", 56000)});
    click("btnTaskSendFile");
    choosePictures({pictureFile(dir, "封面.png", {320, 200}, QColor("#4a9eea")),
                    pictureFile(dir, "图表.png", {200, 200}, QColor("#81c784"))});
    ASSERT_TRUE(picturesSettled());
    // Both uploads have to finish before the address changes and the picture is taken, so the
    // strip is drawn in its final state and not at some chance point of progress.
    ASSERT_TRUE(waitFor([&] { return panel.attachmentWnd()->uploadedFileIds().size() == 2; }));
    transfers->setFileServer("", 0);
    atttest::deliver(&panel);
    const QImage image = panel.grab().toImage();
    ovtest::saveScreenshot(image, "lw-task-panel");
    // QImage::save() does not create folders, so the path is made first.
    QDir().mkpath("/tmp/shots/lwpanel");
    image.save("/tmp/shots/lwpanel/task-panel.png");
    // The test fails only if nothing was drawn; how the panel looks is judged by a person from the
    // saved pictures.
    EXPECT_FALSE(image.isNull());
}

} // namespace

} // namespace lw_task_widget_test
