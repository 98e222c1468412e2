// The quick-phrase list over the quick-reply store of a per-user folder: the
// numbered rows and every edit written to reply.ini.
#include "client/contacts/ChatPhraseModel.h"

#include "client/contacts/ChatPhraseDelegate.h"
#include "client/framework/ChatPhraseStore.h"
#include "testing/TempDir.h"

#include <QAbstractItemModelTester>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace chat_phrase_model_test {

namespace {

using Phrases = std::vector<std::string>;

// Starts each test with ten phrases in a file of its own. The store is one shared instance, so
// opening it on the new path is what separates the tests. home must be declared before path, which
// is built from it.
class ChatPhraseModelTest : public ::testing::Test {
protected:
    ChatPhraseModelTest()
    {
        // The file begins with a UTF-8 byte order mark and uses CRLF line ends, so loading has to
        // cope with both.
        ovtest::writeFile(path, "\xEF\xBB\xBF[selected]\r\nid=4294967295\r\n");
        // Opened before the phrases are added, so that they go to this test's file.
        store.open(path.c_str());
        for (int i = 1; i <= 10; ++i)
            store.add(("短语" + std::to_string(i)).c_str());
    }
    // What reply.ini holds, read back through a fresh load.
    Phrases saved()
    {
        // Opening the file again replaces what the store holds in memory, so the result shows what
        // was really written.
        store.open(path.c_str());
        return store.phrases();
    }

    ovtest::TempDir home;
    std::string path = home.file("reply.ini");
    ChatPhraseStore& store = *ChatPhraseStore::instance();
};

TEST_F(ChatPhraseModelTest, rowsAreNumberedFromOne)
{
    ChatPhraseModel model;
    // In Fatal mode the tester aborts the program as soon as the model breaks a rule of Qt's item
    // models.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(10, model.rowCount());
    EXPECT_EQ("1     短语1", ChatPhraseDelegate::shownText(model.index(0)).toStdString());
    // The delegate puts row + 1 and five spaces before the text, so row 9 reads "10     短语10".
    EXPECT_EQ("10     短语10", ChatPhraseDelegate::shownText(model.index(9)).toStdString());
    EXPECT_EQ("短语10", model.index(9).data().toString().toStdString())
        << "the number is the place, not data";
    EXPECT_EQ("短语10", model.displayText(9, false).toStdString());
    EXPECT_EQ(QSize(310, 27), model.index(0).data(Qt::SizeHintRole).toSize());
    // 129 is Qt::AlignLeft (1) plus Qt::AlignVCenter (128).
    EXPECT_EQ(129, model.index(0).data(Qt::TextAlignmentRole).toInt());
    EXPECT_FALSE(model.index(0).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
}

// An added row lives in the model alone at first: the model has 11 rows while the file still gives
// 10. Setting its text writes it, and it becomes the file's last phrase.
TEST_F(ChatPhraseModelTest, addedRowIsEmptyUntilItsTextIsSet)
{
    ChatPhraseModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addPhrase();
    ASSERT_EQ(11, model.rowCount());
    EXPECT_EQ("", model.index(10).data().toString().toStdString());
    EXPECT_EQ(10u, saved().size());
    // The row survives the reload that saved() did in between.
    model.setPhrase(10, QString::fromUtf8("稍后回复"), false);
    EXPECT_EQ("11     稍后回复", ChatPhraseDelegate::shownText(model.index(10)).toStdString());
    EXPECT_EQ("稍后回复", saved().back());
}

// One edit and its expected result. The edit is a plain function pointer, which a lambda without
// captures converts to.
struct EditCase {
    const char* what;
    void (*edit)(ChatPhraseModel&);
    Phrases firstThree; // of the model and of reply.ini
    size_t count;
};

class ChatPhraseEditCases : public ChatPhraseModelTest, public ::testing::WithParamInterface<EditCase> {};

// Runs one edit, then compares the first three phrases and the count twice, in the model and in
// the file read back, so a change that reaches just one of them fails.
TEST_P(ChatPhraseEditCases, editReachesTheFile)
{
    ChatPhraseModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    GetParam().edit(model);
    // Collected before saved() reloads the store, so these are the texts the model shows right
    // after the edit.
    Phrases shown;
    for (int i = 0; i < 3; ++i)
        shown.push_back(model.displayText(i, false).toStdString());
    EXPECT_EQ(GetParam().firstThree, shown) << GetParam().what;
    EXPECT_EQ(int(GetParam().count), model.rowCount());
    const Phrases file = saved();
    // Has to stop the test on a mismatch, because the next check reads three elements from the
    // start of file.
    ASSERT_EQ(GetParam().count, file.size()) << GetParam().what;
    EXPECT_EQ(GetParam().firstThree, Phrases(file.begin(), file.begin() + 3)) << GetParam().what;
}

// Rows count from 0. Moving row 1 up swaps it with row 0 and gives 2, 1, 3; moving it down swaps
// it with row 2 and gives 1, 3, 2. Removing row 0 of ten leaves nine, starting at 短语2.
INSTANTIATE_TEST_SUITE_P(Edits, ChatPhraseEditCases,
                         ::testing::Values(EditCase{"change",
                                                    [](ChatPhraseModel& m) {
                                                        m.beginEdit(1);
                                                        m.setPhrase(1, QString::fromUtf8("改过"), true);
                                                    },
                                                    {"短语1", "改过", "短语3"},
                                                    10},
                                           EditCase{
                                               "remove",
                                               [](ChatPhraseModel& m) { EXPECT_TRUE(m.removePhrase(0)); },
                                               {"短语2", "短语3", "短语4"},
                                               9},
                                           EditCase{"move up",
                                                    [](ChatPhraseModel& m) { m.movePhrase(1, true); },
                                                    {"短语2", "短语1", "短语3"},
                                                    10},
                                           EditCase{"move down",
                                                    [](ChatPhraseModel& m) { m.movePhrase(1, false); },
                                                    {"短语1", "短语3", "短语2"},
                                                    10}));

// Beginning an edit blanks the row in the model, while the file keeps 短语3 because nothing has been
// set yet.
TEST_F(ChatPhraseModelTest, editedRowShowsBlankAndEmptyPhraseHasNoNumber)
{
    ChatPhraseModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.beginEdit(2);
    EXPECT_EQ("", model.index(2).data().toString().toStdString());
    EXPECT_EQ("短语3", saved()[2]);
    // The edited row gives an empty text here too, with the second argument true.
    EXPECT_EQ("", model.displayText(2, true).toStdString());
}

} // namespace

} // namespace chat_phrase_model_test
