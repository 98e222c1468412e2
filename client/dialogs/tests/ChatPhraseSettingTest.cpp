// The quick-phrase panel over a real reply.ini: what the buttons allow and
// what reaches the file.
#include "client/dialogs/ChatPhraseSetting.h"

#include "client/contacts/ChatPhraseDelegate.h"
#include "client/framework/ChatPhraseStore.h"
#include "client/framework/MsgBox.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "testing/TempDir.h"
#include "testing/gui/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chat_phrase_setting_test {

namespace {

using Phrases = std::vector<std::string>;

// reply.ini as the store writes it.
std::string replyIni(const Phrases& phrases, int selected)
{
    // The tests compare the file byte for byte, so the byte order mark and the CRLF line ends
    // matter. The cast turns "no selection", -1, into 4294967295, the form expected in the file.
    std::string text = "\xEF\xBB\xBF[selected]\r\nid=" + std::to_string(unsigned(selected)) + "\r\n";
    for (size_t i = 0; i < phrases.size(); ++i)
        text += "[" + std::to_string(i) + "]\r\nv=" + phrases[i] + "\r\n";
    return text;
}

// Tests refer to these by index and expect particular orders in the file, so reordering them is
// harmless only while they stay distinct.
const Phrases kFive = {"开会中，一会再和您联系。", "我不在公司，回来联系您。", "好的", "收到", "稍等"};

class ChatPhraseSettingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void TearDown() override
    {
        // A test may have closed the panel without flushing its deletion; deleting it here ends it
        // at once, so the instance check below holds.
        if (panel)
            delete panel.data();
        EXPECT_EQ(ChatPhraseSetting::instance(false), nullptr);
    }

    void openOn(const Phrases& phrases, int selected)
    {
        // The store is one object for the program, so each test writes its own file first and then
        // points the store at it.
        ovtest::writeFile(path, replyIni(phrases, selected));
        store().open(path.c_str());
        open();
    }
    // Kept apart from openOn so that a test can reopen the panel on what the store holds now,
    // without rewriting the file.
    void open()
    {
        MsgBoxAnswerer::instance().clear();
        panel = ChatPhraseSetting::instance(true);
        panel->show();
    }
    static ChatPhraseStore& store() { return *ChatPhraseStore::instance(); }
    std::string fileBytes() const { return ovtest::readFile(path); }
    template <typename T> T* child(const char* name) const { return panel->findChild<T*>(name); }
    QListView* list() const { return child<QListView>("listPhrase"); }
    QLineEdit* edit() const { return child<QLineEdit>("editChatPhrase"); }
    // The pop-in editor is the line edit's parent and also holds the OK button that confirm()
    // presses.
    QWidget* editor() const { return edit()->parentWidget(); }
    int currentRow() const
    {
        const QModelIndex current = list()->currentIndex();
        return current.isValid() ? current.row() : -1;
    }
    void clickRow(int row)
    {
        const QModelIndex index = list()->model()->index(row, 0);
        // The row has to be scrolled into view first, or its rectangle could lie outside the
        // viewport and the click would miss it.
        list()->scrollTo(index);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(index).center());
    }
    void click(const char* name)
    {
        auto* button = child<QPushButton>(name);
        // click() on a disabled button does nothing, so this reports it instead of letting the
        // test go on quietly. The assertion ends only this helper, not the calling test.
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    void confirm() { editor()->findChild<QPushButton*>("btnOK")->click(); }
    // Add, modify, delete, up, down.
    std::string buttons() const
    {
        // One digit per button, 1 for enabled: "11110" means that only moving down is off. The
        // button named btnCancel is the one that deletes.
        std::string states;
        for (const char* name : {"btnAdd", "btnModify", "btnCancel", "btnUp", "btnDown"})
            states += child<QPushButton>(name)->isEnabled() ? '1' : '0';
        return states;
    }

    ovtest::TempDir dir;
    // Built from dir, so dir must stay declared before it; members are initialized in order of
    // declaration.
    std::string path = dir.file("reply.ini");
    QPointer<ChatPhraseSetting> panel;
};

TEST_F(ChatPhraseSettingTest, withoutPhrasesOnlyAddIsOnAndTheFirstPhraseBecomesCurrent)
{
    openOn({}, -1);
    EXPECT_EQ(panel->size(), QSize(441, 206));
    EXPECT_EQ(buttons(), "10000");
    click("btnAdd");
    EXPECT_EQ(buttons(), "00000");
    ASSERT_TRUE(editor()->isVisible());
    // With no rows yet, the editor is expected where the first one will appear, over the list's
    // full width.
    EXPECT_EQ(editor()->geometry().top(), list()->visualRect(list()->model()->index(0, 0)).top());
    EXPECT_EQ(editor()->width(), list()->viewport()->width());
    EXPECT_EQ(fileBytes(), replyIni({}, -1)); // nothing stored before the confirm
    QTest::keyClicks(edit(), "abc");
    confirm();
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_EQ(currentRow(), 0);
    // A single phrase can be modified and deleted, but has nowhere to move.
    EXPECT_EQ(buttons(), "11100");
    // The new row becomes current in the list, but the stored selection stays at none; closing the
    // panel is what stores it.
    EXPECT_EQ(fileBytes(), replyIni({"abc"}, -1));
    // The shown text puts the row number, counted from 1, before the phrase. The file holds the
    // phrase alone.
    EXPECT_EQ(ChatPhraseDelegate::shownText(list()->model()->index(0, 0)), QString("1     abc"));
}

TEST_F(ChatPhraseSettingTest, anAddedPhraseIsAppendedAndAnEmptyOneIsRefusedWhileTheEditGoesOn)
{
    openOn({kFive[0], kFive[1]}, 1);
    EXPECT_EQ(currentRow(), 1);
    click("btnAdd");
    // Queued before the confirm, which asks its question while it runs.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    confirm();
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].title, QString("请注意"));
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].text, QString("聊天常用语内容不能设置为空。"));
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(buttons(), "00000");
    EXPECT_EQ(fileBytes(), replyIni({kFive[0], kFive[1]}, 1));
    QTest::keyClicks(edit(), "abc");
    confirm();
    EXPECT_EQ(fileBytes(), replyIni({kFive[0], kFive[1], "abc"}, 1));
    // Adding to an existing list leaves the current row alone. Row 1 is now the middle of three,
    // so both moves are on.
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(buttons(), "11111");
}

TEST_F(ChatPhraseSettingTest, noMoreThan5000CharactersCanBeEntered)
{
    openOn({}, -1);
    click("btnAdd");
    // One place is left below the limit, so of "ab" only the "a" fits. This character takes three
    // bytes in UTF-8, which shows that the limit counts characters and not bytes.
    edit()->insert(QString(4999, QChar(0x597D)));
    QTest::keyClicks(edit(), "ab");
    EXPECT_EQ(edit()->text().size(), 5000);
    // Inserting in one piece, as pasting does, must respect the limit too.
    edit()->insert(QStringLiteral("xyz"));
    EXPECT_EQ(edit()->text().size(), 5000);
    confirm();
    ASSERT_EQ(store().phrases().size(), 1u);
    EXPECT_EQ(QString::fromStdString(store().phrases()[0]), QString(4999, QChar(0x597D)) + "a");
}

TEST_F(ChatPhraseSettingTest, modifyingEditsTheBareTextAndReplacesThatPhraseOnly)
{
    openOn({kFive[0], kFive[1], kFive[2]}, 0);
    clickRow(1);
    EXPECT_EQ(buttons(), "11111");
    click("btnModify");
    EXPECT_EQ(buttons(), "00000");
    EXPECT_EQ(edit()->text(), QString::fromStdString(kFive[1]));
    EXPECT_TRUE(
        ChatPhraseDelegate::shownText(list()->model()->index(1, 0)).isEmpty()); // blank under the editor
    // A click on another row meanwhile keeps the buttons off and the edit on its row.
    clickRow(2);
    EXPECT_EQ(buttons(), "00000");
    ovtest::saveScreenshot(panel->grab().toImage(), "quick-phrases-editing");
    edit()->setText("马上到");
    confirm();
    EXPECT_EQ(fileBytes(), replyIni({kFive[0], "马上到", kFive[2]}, 0));
    EXPECT_EQ(ChatPhraseDelegate::shownText(list()->model()->index(1, 0)), QString("2     马上到"));
    // The click during the edit made row 2 current, so after the confirm the buttons answer to the
    // last row although row 1 was changed.
    EXPECT_EQ(buttons(), "11110");
}

TEST_F(ChatPhraseSettingTest, deletingMovesToTheRowAboveAndTheLastOneLeavesOnlyAdd)
{
    openOn({kFive[0], kFive[1], kFive[2]}, -1);
    clickRow(2);
    click("btnCancel");
    // Deleting the last of three rows moves to row 1, now the last itself, so only moving up
    // remains.
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(fileBytes(), replyIni({kFive[0], kFive[1]}, -1));
    EXPECT_EQ(buttons(), "11110");
    clickRow(0);
    click("btnCancel");
    // There is no row above the first, so the current row stays 0 and now holds the phrase that
    // followed.
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(fileBytes(), replyIni({kFive[1]}, -1));
    EXPECT_EQ(buttons(), "11100");
    click("btnCancel");
    EXPECT_EQ(fileBytes(), replyIni({}, -1));
    EXPECT_EQ(buttons(), "10000");
}

TEST_F(ChatPhraseSettingTest, movesStopAtTheEndsAndTheSelectedPhraseTravelsWithItsText)
{
    openOn({kFive[0], kFive[1], kFive[2]}, 1);
    clickRow(0);
    EXPECT_EQ(buttons(), "11101");
    clickRow(1);
    click("btnUp");
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(buttons(), "11101");
    // The selection started at index 1 and its phrase moved up one place, so the stored id becomes
    // 0.
    EXPECT_EQ(fileBytes(), replyIni({kFive[1], kFive[0], kFive[2]}, 0));
    click("btnDown");
    click("btnDown");
    EXPECT_EQ(currentRow(), 2);
    EXPECT_EQ(buttons(), "11110");
    // Two moves down take the same phrase from 0 to 2, and the id follows it; the other two close
    // up in their old order.
    EXPECT_EQ(fileBytes(), replyIni({kFive[0], kFive[2], kFive[1]}, 2));
    // The number belongs to the position, so the moved phrase is now shown as 3.
    EXPECT_EQ(ChatPhraseDelegate::shownText(list()->model()->index(2, 0)),
              "3     " + QString::fromStdString(kFive[1]));
}

TEST_F(ChatPhraseSettingTest, aClickBesideTheListEndsTheChoiceOfARow)
{
    openOn({kFive[0], kFive[1], kFive[2]}, 1);
    EXPECT_EQ(buttons(), "11111");
    // Lands near the panel's lower right corner, beside the list. The phrases stay, but without a
    // chosen row only Add is left on.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 20, panel->height() - 12));
    EXPECT_EQ(buttons(), "10000");
    clickRow(2);
    EXPECT_EQ(buttons(), "11110");
}

TEST_F(ChatPhraseSettingTest, closingOnRow3SelectsPhrase3AndTheNextPanelStartsThere)
{
    openOn(kFive, 0);
    EXPECT_EQ(currentRow(), 0);
    QSignalSpy done(panel.data(), &ChatPhraseSetting::wndEnabled);
    clickRow(3);
    ovtest::saveScreenshot(panel->grab().toImage(), "quick-phrases");
    panel->close();
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done[0][0].toBool());
    // The click alone does not store the choice; the close writes the zero-based row as the
    // selection.
    EXPECT_EQ(store().selectedIndex(), 3);
    EXPECT_EQ(fileBytes(), replyIni(kFive, 3));
    // The closed panel must be gone before open(), or the instance returned could still be the old
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(panel.isNull());
    EXPECT_EQ(ChatPhraseSetting::instance(false), nullptr);
    open();
    EXPECT_EQ(currentRow(), 3);
    EXPECT_EQ(buttons(), "11111");
}

TEST_F(ChatPhraseSettingTest, oneAtATimeAndAnUnconfirmedAddLeavesTheFileAlone)
{
    openOn({kFive[0]}, 0);
    EXPECT_EQ(ChatPhraseSetting::instance(true), panel.data());
    click("btnAdd");
    edit()->insert(QStringLiteral("未确认"));
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fileBytes(), replyIni({kFive[0]}, 0));
    open();
    // The store was not read again from the file, so this shows that the unconfirmed phrase did
    // not reach its memory either.
    EXPECT_EQ(list()->model()->rowCount(), 1);
}

// Answering the notice with a click, through the window system, does not
// count as a click outside the pop-up: the panel stays, editing.
TEST_F(ChatPhraseSettingTest, anEmptyConfirmAnsweredByClickLeavesThePopUpPanelEditing)
{
    openOn({kFive[0]}, 0);
    panel->bringToFront();
    // The rest of the test means something only if the panel is the active pop-up, so it stops
    // here otherwise.
    ASSERT_EQ(QApplication::activePopupWidget(), panel.data());
    click("btnAdd");
    QString asked;
    // Lets the real message box appear instead of being answered automatically.
    MsgBoxAnswerer::instance().suspend(true);
    // Scheduled before confirm(), which does not return while the box is open; the timer fires
    // inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<MsgBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box";
            return;
        }
        asked = box->windowTitle();
        auto* ok = box->findChild<QPushButton*>("btnOK");
        // The click goes to the native window, so it takes the same path as real input, including
        // the handling of clicks outside a pop-up. The button's centre is therefore mapped to the
        // box's coordinates.
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
    });
    confirm();
    MsgBoxAnswerer::instance().suspend(false);
    EXPECT_EQ(asked, QString("请注意"));
    // Had the panel closed itself, its pending deletion would run here and the pointer would be
    // null below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), panel.data());
    EXPECT_TRUE(editor()->isVisible());
    edit()->insert("abc");
    confirm();
    EXPECT_EQ(fileBytes(), replyIni({kFive[0], "abc"}, 0));
}

} // namespace

} // namespace chat_phrase_setting_test
