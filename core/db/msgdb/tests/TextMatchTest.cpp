// The search's own match against SQLite's LIKE with the key escaped, which
// it stands in for: the same answer for every text and key.
#include "core/db/msgdb/TextMatch_p.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

namespace text_match_test {

namespace {

// One connection in memory and one prepared statement serve all the calls of a test. both() resets
// and rebinds that statement, so its results have to be read before the next call, which it does
// by returning plain ints.
class TextMatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &m_db));
        ASSERT_TRUE(addTextMatch(m_db));
        // The backslash has to be doubled first: the two later replacements put in backslashes of
        // their own, which would otherwise be doubled too and stop escaping. The key "0%" becomes
        // 0\% and the whole pattern %0\%%, where only the outer percent signs are wildcards.
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(m_db,
                                                "select ov_holds(?1, ?2), ?1 like '%' || replace(replace(replace("
                                                "?2, '\\', '\\\\'), '%', '\\%'), '_', '\\_') || '%' escape '\\';",
                                                -1, &m_both, nullptr));
    }
    void TearDown() override
    {
        // The statement goes first, as sqlite3_close refuses to close a connection that still has
        // one. Both calls accept null, so this also holds after a SetUp that stopped early.
        sqlite3_finalize(m_both);
        sqlite3_close(m_db);
    }

    // ov_holds and LIKE on the same text and key; -1 for NULL.
    std::pair<int, int> both(const std::string* text, const std::string* key)
    {
        // The last call left the statement on a row, and SQLite refuses new bindings until it is
        // reset. A reset keeps the old bindings, which is why bind() sets null explicitly.
        sqlite3_reset(m_both);
        bind(1, text);
        bind(2, key);
        EXPECT_EQ(SQLITE_ROW, sqlite3_step(m_both));
        // The type is asked first because sqlite3_column_int gives 0 for NULL, which would read as
        // "does not hold".
        const auto column = [this](int i) {
            return sqlite3_column_type(m_both, i) == SQLITE_NULL ? -1 : sqlite3_column_int(m_both, i);
        };
        return {column(0), column(1)};
    }

private:
    void bind(int index, const std::string* value)
    {
        // The length is passed so that a NUL inside the value does not end it here, and
        // SQLITE_TRANSIENT has SQLite take its own copy.
        if (value)
            sqlite3_bind_text(m_both, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(m_both, index);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_both = nullptr;
};

struct MatchCase {
    const char* name;
    std::string text;
    std::string key;
    bool holds;
};

class TextMatchCaseTest : public TextMatchTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(TextMatchCaseTest, answersAsLikeWithTheKeyEscaped)
{
    const MatchCase& c = GetParam();
    const auto [holds, like] = both(&c.text, &c.key);
    // Agreement alone would pass if both sides were wrong in the same way, so the written answer
    // is checked as well.
    EXPECT_EQ(like, holds);
    EXPECT_EQ(c.holds ? 1 : 0, holds);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores. In "aaab" the key "aab" fails at the first position after two letters and is found
// from the second. The last text is nine bytes long, with "needle" wholly behind the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextMatchCaseTest,
    ::testing::Values(MatchCase{"lettersWithoutCase", "Hello World", "wORLD", true},
                      MatchCase{"atTheStart", "needle in hay", "NEEDLE", true},
                      MatchCase{"atTheEnd", "hay and needle", "needle", true},
                      MatchCase{"partialFirstThenWhole", "aaab", "aab", true},
                      MatchCase{"longerThanText", "nee", "needle", false},
                      MatchCase{"emptyKeyHoldsInAnyText", "", "", true},
                      MatchCase{"chinese", "今天开会讨论需求", "开会", true},
                      MatchCase{"chineseAbsent", "今天开会讨论需求", "散会", false},
                      MatchCase{"percentIsText", "100% sure", "0%", true},
                      MatchCase{"percentIsNotAWildcard", "100 sure", "0%", false},
                      MatchCase{"underscoreIsNotAWildcard", "file-name", "e_n", false},
                      MatchCase{"underscoreIsText", "file_name", "E_N", true},
                      MatchCase{"backslashIsText", "back\\slash", "k\\s", true},
                      MatchCase{"nonAsciiKeepsItsCase", "\xC3\x84pfel", "\xC3\xA4pfel", false},
                      MatchCase{"symbolsOnlyAsThey", "a+b=c", "+B=", true},
                      // The characters next to the letters keep apart from the
                      // ones 0x20 away, as only letters fold.
                      MatchCase{"atSignIsNoBacktick", "a`b", "A@B", false},
                      MatchCase{"bracketIsNoBrace", "x{y", "X[Y", false},
                      MatchCase{"backslashIsNoBar", "p|q", "P\\Q", false},
                      MatchCase{"underscoreIsNoDelete", "m\x7fn", "M_N", false},
                      MatchCase{"caretIsNoTilde", "c~d", "C^D", false},
                      MatchCase{"zFoldsBothWays", "Zebra zoo", "zEBRA Z", true},
                      MatchCase{"upToTheFirstNul", std::string("ab\0needle", 9), "needle", false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST_F(TextMatchTest, aNullTextOrKeyIsNull)
{
    const std::string text = "needle";
    EXPECT_EQ(std::make_pair(-1, -1), both(nullptr, &text));
    EXPECT_EQ(std::make_pair(-1, -1), both(&text, nullptr));
}

// Texts and keys drawn from letters of both cases, the characters just
// beyond them (a fold of a wrong range meets these), the characters LIKE
// treats apart, and multibyte ones.
TEST_F(TextMatchTest, manyDrawnTextsAndKeysAnswerAsLike)
{
    const std::vector<std::string> pieces = {"a", "A", "b", "B", "z", "Z", "%", "_", "\\", " ", "0", "中", "文",
                                             "\xC3\xA4", "\xC3\x84", "@", "[", "`", "{", "|", "^", "~", "\x7f"};
    // The fixed seed draws the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(20261217);
    // Draws 0 to most pieces, both ends included. Whole pieces are joined, so a multibyte
    // character is not cut. With draw(3) about one key in four is empty, and an empty key holds in
    // any text.
    const auto draw = [&](int most) {
        std::string s;
        for (int n = static_cast<int>(random() % static_cast<unsigned>(most + 1)); n > 0; --n)
            s += pieces[random() % pieces.size()];
        return s;
    };
    int holding = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = draw(12);
        const std::string key = draw(3);
        const auto [holds, like] = both(&text, &key);
        ASSERT_EQ(like, holds) << "text '" << text << "' key '" << key << "'";
        holding += holds;
    }
    // Both answers came up often.
    EXPECT_GT(holding, 2000);
    EXPECT_LT(holding, 18000);
}

} // namespace

} // namespace text_match_test
