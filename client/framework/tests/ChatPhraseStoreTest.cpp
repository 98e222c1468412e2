// The quick-reply store on real files: what it loads from given bytes and
// the exact bytes it writes back.
#include "client/framework/ChatPhraseStore.h"

#include "testing/ChildPeer.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"

#include <QFile>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace chat_phrase_store_test {

namespace {

using Phrases = std::vector<std::string>;

const char kMeeting[] = "开会中，一会再和您联系。";
const char kAway[] = "我不在公司，回来联系您。";
// 4294967295 is the largest unsigned 32-bit number, the form that -1, no selection, takes in the
// file. There are no phrase sections, so opening these bytes empties the list as well.
const char kNoneSelected[] = "\xEF\xBB\xBF[selected]\r\nid=4294967295\r\n";

// Reads the file from the program's Qt resources. A missing resource gives an empty string, which
// the size check of the test then reports.
std::string defaultReplyIni()
{
    QFile file(":/misc/reply.ini");
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The store opened on a file holding the bytes, after a file that empties it.
class ChatPhraseStoreTest : public ::testing::Test {
protected:
    // One store is shared by all tests of the process and keeps its phrases and selection from one
    // test to the next. A test that expects a known state has to set it up itself.
    ChatPhraseStore& store = *ChatPhraseStore::instance();
    ovtest::TempDir dir;
    std::string path = dir.file("reply.ini");

    // Opening a file without a selection keeps the old index if it still fits. The first open, of
    // a file that selects nothing, clears it, so the result depends on the given bytes alone.
    void openBytes(const std::string& bytes)
    {
        ovtest::writeFile(dir.file("empty.ini"), kNoneSelected);
        store.open(dir.file("empty.ini").c_str());
        ovtest::writeFile(path, bytes);
        store.open(path.c_str());
    }
    std::string bytes() const { return ovtest::readFile(path); }
};

TEST_F(ChatPhraseStoreTest, beforeTheFirstOpenChangesStayInMemoryAndSavesFail)
{
    // Nothing opened the store before.
    if (!ovtest::inFreshProcess())
        return;
    EXPECT_EQ(0, store.add("one"));
    EXPECT_EQ(1, store.add("two"));
    EXPECT_TRUE(store.phrases() == (Phrases{"one", "two"}));
    // False means that the change was not saved, not that it was refused: the index is 1
    // afterwards, and the removal below takes effect too.
    EXPECT_FALSE(store.select(1));
    EXPECT_EQ(1, store.selectedIndex());
    EXPECT_FALSE(store.remove(0));
    EXPECT_TRUE(store.phrases() == Phrases{"two"});
}

TEST_F(ChatPhraseStoreTest, theShippedDefaultIs108BytesAndSelectsItsSecondPhrase)
{
    const std::string shipped = defaultReplyIni();
    // Each of the two phrases has 12 characters of 3 UTF-8 bytes, 72 bytes together. The other 36
    // are sections, labels and line ends.
    EXPECT_EQ(108u, shipped.size());
    openBytes(shipped);
    EXPECT_TRUE(store.phrases() == (Phrases{kMeeting, kAway}));
    EXPECT_EQ(1, store.selectedIndex());
}

// The file's bytes and what the store must hold after loading them; a selection of -1 means none.
struct LoadCase {
    const char* name;
    std::string bytes;
    Phrases phrases;
    int selected;
};

class ChatPhraseStoreLoadTest : public ChatPhraseStoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ChatPhraseStoreLoadTest, readsSectionsUpToTheFirstEmptyLine)
{
    openBytes(GetParam().bytes);
    EXPECT_TRUE(store.phrases() == GetParam().phrases);
    EXPECT_EQ(GetParam().selected, store.selectedIndex());
}

// A carriage return ends a line and the byte after it is dropped unread, so a line feed alone ends
// nothing and may be part of a phrase. Labels are skipped by length, not compared: three bytes
// before the selection, two before a phrase, so "xyz" gives "z". Phrases are sorted by section
// number, a name that is no number counts as 0, and of two equal numbers the first stays. A
// selection that is past the list or too large for 32 bits loads as -1.
INSTANTIATE_TEST_SUITE_P(
    ChatPhraseStoreTest, ChatPhraseStoreLoadTest,
    ::testing::Values(
        LoadCase{"byteOrderMark", "\xEF\xBB\xBF[selected]\r\nid=0\r\n[0]\r\nv=a\r\n", {"a"}, 0},
        LoadCase{"noneSelected", std::string(kNoneSelected) + "[0]\r\nv=a\r\n", {"a"}, -1},
        LoadCase{"lineFeedsOnly", "[selected]\nid=0\n[0]\nv=a\n", {}, -1},
        LoadCase{"keysInOrder", "[5]\r\nv=five\r\n[2]\r\nv=two\r\n", {"two", "five"}, -1},
        LoadCase{"firstOfAKeyWins", "[2]\r\nv=a\r\n[2]\r\nv=b\r\n[3]\r\nv=c\r\n", {"a", "c"}, -1},
        LoadCase{"keyNotANumber", "[x]\r\nv=zero\r\n[1]\r\nv=one\r\n", {"zero", "one"}, -1},
        LoadCase{"emptyLineEnds", "[0]\r\nv=a\r\n\r\n[1]\r\nv=b\r\n", {"a"}, -1},
        LoadCase{"sectionWithoutValue", "[0]\r\nv=a\r\n[1]", {"a"}, -1},
        LoadCase{"lineFeedInsidePhrase", "[0]\r\nv=a\nb\r\n", {"a\nb"}, -1},
        LoadCase{
            "selectionPastTheList", "[selected]\r\nid=2\r\n[0]\r\nv=a\r\n[1]\r\nv=b\r\n", {"a", "b"}, -1},
        LoadCase{"selectionBeyond32Bits", "[selected]\r\nid=99999999999\r\n[0]\r\nv=a\r\n", {"a"}, -1},
        LoadCase{
            "selectionLabelNotChecked", "[selected]\r\nxy=1\r\n[0]\r\nv=a\r\n[1]\r\nv=b\r\n", {"a", "b"}, 1},
        LoadCase{"valueLabelNotChecked", "[0]\r\nxyz\r\n", {"z"}, -1},
        LoadCase{"crAloneDropsTheNextByte", "[0]\rXv=a\rX", {"a"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatPhraseStoreTest, removingTheFirstPhraseKeepsTheSameOneSelected)
{
    openBytes(defaultReplyIni());
    EXPECT_TRUE(store.remove(0));
    EXPECT_TRUE(store.phrases() == Phrases{kAway});
    // The second phrase was selected and has moved from index 1 to 0; the index follows it.
    EXPECT_EQ(0, store.selectedIndex());
    // Saving writes the byte order mark and numbers the sections anew from 0, so the remaining
    // phrase is now section 0.
    EXPECT_EQ("\xEF\xBB\xBF[selected]\r\nid=0\r\n[0]\r\nv=" + std::string(kAway) + "\r\n", bytes());
}

TEST_F(ChatPhraseStoreTest, savingWithNothingSelectedWritesTheLargestNumberAndLoadsBackAsNone)
{
    openBytes("[0]\r\nv=a\r\n");
    EXPECT_EQ(1, store.add("b"));
    EXPECT_EQ(std::string(kNoneSelected) + "[0]\r\nv=a\r\n[1]\r\nv=b\r\n", bytes());
    // The bytes are read into a temporary string before openBytes() writes the file again.
    openBytes(bytes());
    EXPECT_EQ(-1, store.selectedIndex());
}

TEST_F(ChatPhraseStoreTest, refusedMovesAndSelectionsLeaveTheBytesAlone)
{
    openBytes(defaultReplyIni());
    const std::string before = bytes();
    EXPECT_FALSE(store.moveUp(0));
    EXPECT_FALSE(store.moveDown(1));
    // Index 1 is already selected, and choosing it again counts as no change. The other calls fail
    // because an index is out of range or there is no neighbour to swap with.
    EXPECT_FALSE(store.select(1));
    EXPECT_FALSE(store.select(2));
    EXPECT_FALSE(store.select(-1));
    EXPECT_FALSE(store.replace(2, "x"));
    EXPECT_FALSE(store.remove(-1));
    EXPECT_EQ(before, bytes());
    EXPECT_EQ(1, store.selectedIndex());
}

TEST_F(ChatPhraseStoreTest, theSelectionFollowsItsPhraseThroughMoves)
{
    openBytes("[selected]\r\nid=0\r\n[0]\r\nv=a\r\n[1]\r\nv=b\r\n[2]\r\nv=c\r\n");
    // a, b, c becomes b, a, c, and the selected a goes from index 0 to 1.
    EXPECT_TRUE(store.moveDown(0));
    EXPECT_EQ(1, store.selectedIndex());
    // c moves up past a, so the selection is pushed to index 2 although another phrase was moved.
    EXPECT_TRUE(store.moveUp(2));
    EXPECT_EQ(2, store.selectedIndex());
    EXPECT_TRUE(store.phrases() == (Phrases{"b", "c", "a"}));
    EXPECT_EQ("\xEF\xBB\xBF[selected]\r\nid=2\r\n[0]\r\nv=b\r\n[1]\r\nv=c\r\n[2]\r\nv=a\r\n", bytes());
}

TEST_F(ChatPhraseStoreTest, removingTheSelectedLastPhraseSelectsTheNewLastThenNone)
{
    openBytes("[selected]\r\nid=2\r\n[0]\r\nv=a\r\n[1]\r\nv=b\r\n[2]\r\nv=c\r\n");
    // The selected c was the last phrase, so the index falls back to 1, which is b.
    EXPECT_TRUE(store.remove(2));
    EXPECT_EQ(1, store.selectedIndex());
    // Removing a, before the selection, shifts it to 0; it is still on b.
    EXPECT_TRUE(store.remove(0));
    EXPECT_EQ(0, store.selectedIndex());
    // With the list empty there is nothing left to select, and the file is back to the bytes it
    // began with.
    EXPECT_TRUE(store.remove(0));
    EXPECT_EQ(-1, store.selectedIndex());
    EXPECT_EQ(kNoneSelected, bytes());
}

TEST_F(ChatPhraseStoreTest, textsAreCutAtTheirFirstCarriageReturnAndNullTextRemoves)
{
    openBytes(kNoneSelected);
    EXPECT_EQ(-1, store.add(nullptr));
    // A carriage return would end the line in the file, so the text is cut there before it is
    // stored. A line feed is kept, as the loader reads it as part of the phrase.
    EXPECT_EQ(0, store.add("one\r\ntwo"));
    // An empty text is a phrase of its own; a null one is not.
    EXPECT_EQ(1, store.add(""));
    EXPECT_TRUE(store.replace(1, "a\nb\rc"));
    EXPECT_TRUE(store.phrases() == (Phrases{"one", "a\nb"}));
    // Loading the saved file again shows that the list in memory and the one on disk agree.
    openBytes(bytes());
    EXPECT_TRUE(store.phrases() == (Phrases{"one", "a\nb"}));
    EXPECT_TRUE(store.replace(0, nullptr));
    EXPECT_TRUE(store.phrases() == Phrases{"a\nb"});
}

TEST_F(ChatPhraseStoreTest, aMissingFileKeepsTheListAndAnOldSelectionStaysWhereItFits)
{
    openBytes(defaultReplyIni());
    // This open goes straight to the store, without the emptying step of openBytes(), so the old
    // state is there to be kept.
    store.open(dir.file("missing.ini").c_str());
    EXPECT_EQ(2u, store.phrases().size());
    EXPECT_EQ(1, store.selectedIndex());
    ovtest::writeFile(dir.file("other.ini"), "[0]\r\nv=x\r\n[1]\r\nv=y\r\n");
    store.open(dir.file("other.ini").c_str());
    EXPECT_TRUE(store.phrases() == (Phrases{"x", "y"}));
    // The new file names no selection, and index 1 still fits its two phrases.
    EXPECT_EQ(1, store.selectedIndex());
}

TEST_F(ChatPhraseStoreTest, aPathInTheChineseCodePageNamesTheUtf8File)
{
    openBytes(kNoneSelected);
    const std::string utf8 = dir.file("快捷回复.ini");
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QString::fromStdString(utf8));
    // If both encodings gave the same bytes, the test would pass without any conversion taking
    // place.
    ASSERT_NE(utf8, gbk.toStdString());
    store.open(gbk.constData());
    EXPECT_EQ(0, store.add("a"));
    EXPECT_EQ(std::string(kNoneSelected) + "[0]\r\nv=a\r\n", ovtest::readFile(utf8));
}

TEST_F(ChatPhraseStoreTest, aPathLongerThan259CharactersIsRefused)
{
    openBytes(defaultReplyIni());
    const std::string folder = dir.file(std::string(200, 'x'));
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    // The two names alone make 200 + 1 + 64 = 265 characters, past the limit before the temporary
    // folder is counted. Each name by itself is short enough for the file system, so the refusal
    // comes from the store.
    const std::string longPath = folder + "/" + std::string(60, 'y') + ".ini";
    store.open(longPath.c_str());
    // The default file selects index 1, so this is a real change. It is saved to the file opened
    // before, as the refused path did not replace it.
    EXPECT_TRUE(store.select(0));
    EXPECT_FALSE(ovtest::fileExists(longPath));
    EXPECT_EQ(0, store.selectedIndex());
}

// A session's end leaves nothing for the next account: its open starts from
// an empty store, as the first sign-in's did, even on a file without a
// selection or on no file at all.
TEST_F(ChatPhraseStoreTest, afterCloseTheNextOpenStartsAsTheFirstOne)
{
    openBytes(defaultReplyIni());
    ASSERT_EQ(1, store.selectedIndex());
    store.close();
    EXPECT_TRUE(store.phrases().empty());
    EXPECT_EQ(-1, store.selectedIndex());
    EXPECT_EQ(0, store.add("x"));
    EXPECT_FALSE(store.select(0)) << "no path: nothing is written";
    // Drops what was added without a path, so the next open starts empty once more.
    store.close();
    const std::string next = dir.file("next.ini");
    // The sections are out of order and none is selected: the phrases must be sorted, and the
    // selection must be -1, not a leftover.
    ovtest::writeFile(next, "[1]\r\nv=b\r\n[0]\r\nv=a\r\n");
    store.open(next.c_str());
    EXPECT_TRUE(store.phrases() == (Phrases{"a", "b"}));
    EXPECT_EQ(-1, store.selectedIndex());
    store.close();
    store.open(dir.file("missing.ini").c_str());
    // Without the close() before it, opening a missing file would have kept a and b.
    EXPECT_TRUE(store.phrases().empty());
}

// Killed at any moment while it writes, the program leaves the old file or the
// new one whole: a child writes two versions in turn until it is killed, a
// little later each round.
TEST_F(ChatPhraseStoreTest, killedWhileWritingLeavesTheOldOrTheNewFileWhole)
{
    // The test body runs in two roles: the parent names this variable when it starts a child, and
    // the child recognises itself by it.
    const std::string var = "ORVAN_PHRASE_WRITER";
    // The two texts differ in length, so the old and the new file differ in size and a mixture of
    // both would match neither.
    const std::string first(40, 'A');
    const std::string second(90, 'B');
    if (ovtest::ChildPeer::IsPeer(var)) {
        ovtest::LineChannel channel = ovtest::ChildPeer::ParentChannel();
        std::string shared;
        ASSERT_TRUE(channel.read(shared, 15000));
        store.open(shared.c_str());
        // Tells the parent that the file is open and the writing starts now; the parent waits for
        // this before it counts down to the kill.
        channel.send("writing");
        const auto end = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::seconds(30));
        // The time limit ends a child that is not killed, for instance because the parent has
        // failed.
        while (std::chrono::steady_clock::now() < end) {
            store.replace(0, first.c_str());
            store.replace(0, second.c_str());
        }
        return;
    }
    // A long list, so that each write takes a while.
    std::string text = "[selected]\r\nid=0\r\n";
    for (int i = 0; i < 4000; ++i)
        text += "[" + std::to_string(i) + "]\r\nv=" + std::string(60, char('a' + i % 26)) + "\r\n";
    openBytes(text);
    // The parent saves both versions itself before any child runs, to have their exact bytes for
    // the comparison.
    ASSERT_TRUE(store.replace(0, first.c_str()));
    const std::string old = bytes();
    ASSERT_TRUE(store.replace(0, second.c_str()));
    const std::string fresh = bytes();
    ASSERT_NE(old.size(), fresh.size());
    for (int round = 0; round < 12; ++round) {
        ovtest::ChildPeer child(var);
        ASSERT_EQ("writing", child.ask(path));
        // The delay grows from 20 in the first round to 97 in the last, so the kills fall at
        // different points of a write. The result -1 shows that the child was killed and did not
        // end by itself.
        EXPECT_EQ(-1, child.reap(20 + 7 * round)) << "killed while writing";
        // Read after the child is gone, so nothing changes the file meanwhile. The next child
        // opens whatever this one left, which is again one of the two versions.
        const std::string left = bytes();
        EXPECT_TRUE(left == old || left == fresh) << "round " << round << ": " << left.size() << " bytes";
    }
}

} // namespace

} // namespace chat_phrase_store_test
