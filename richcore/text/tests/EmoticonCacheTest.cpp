/*
 * Checks the emoticon table through its public lookups, first with the shipped file and then with
 * small files that each test writes for itself. The small files cover section sizes, duplicates,
 * repeated sections, broken XML and deep nesting. Most expectations look at both views of the
 * table, the global index and the lookup by text, because a record must appear in or vanish from
 * both together. The last test also places a table in the program's own Resource folder to
 * exercise the fallback.
 */
#include "richcore/text/EmoticonCache.h"

#include "common/util/FsOperations.h"
#include "testing/HostileInput.h"
#include "testing/ResidentPeak.h"
#include "testing/TempDir.h"
#include "testing/richcore/ShippedTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace emoticon_cache_test {

namespace {

// Puts a byte order mark, an XML declaration and the root element around the sections. Tests of a
// broken root or broken markup write their content without it.
std::string table(const std::string& sections)
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<face>" + sections + "</face>\n";
}

class EmoticonCacheTest : public ::testing::Test {
protected:
    // The counter gives every file a new name (emo1.dat, emo2.dat), so one test can build several
    // caches without overwriting an earlier file.
    std::string write(const std::string& content)
    {
        std::string path = dir.file("emo" + std::to_string(++files) + ".dat");
        ovtest::writeFile(path, content);
        return path;
    }

    ovtest::TempDir dir;
    int files = 0;
};

TEST_F(EmoticonCacheTest, shippedTableFindsByIndexAndText)
{
    EmoticonCache cache(ovtest::shippedEmoticonTable());
    ASSERT_EQ(cache.getClassicCount(), 92);
    ASSERT_EQ(cache.getOtherCount(), 32);
    // With 92 classic records at 0 to 91, index 92 is the first record of the other section.
    const EMOSTRUCT* landlord = cache.getEmoByIndex(92);
    ASSERT_TRUE(landlord);
    EXPECT_EQ(landlord->id, "093");
    EXPECT_EQ(landlord->text, "地主妄想");
    EXPECT_EQ(cache.getEmoByIndex(0), cache.getClassicPtr());
    EXPECT_EQ(cache.getEmoByIndex(92), cache.getOtherPtr());
    EXPECT_EQ(cache.getEmoByIndex(123)->id, "124");
    EXPECT_EQ(cache.getEmoByIndex(-1), nullptr);
    EXPECT_EQ(cache.getEmoByIndex(124), nullptr);
    // Ids count from 1 and indexes from 0, without a gap where the sections meet. std::stoi drops
    // the leading zeros, so "001" compares as 1.
    for (int i = 0; i < 124; ++i)
        EXPECT_EQ(std::stoi(cache.getEmoByIndex(i)->id), i + 1) << i;
    EXPECT_EQ(cache.getPathFromName("微笑"), "<img src=\":/Res/FaceMgr/em/001.png\"/>");
    EXPECT_EQ(cache.getPathFromName("小鸟恋爱"), "<img src=\":/Res/FaceMgr/em/124.png\"/>");
    EXPECT_EQ(cache.getPathFromName("不存在"), "");
    EXPECT_EQ(cache.getPathFromId("999"), ":/Res/FaceMgr/em/999.png");
}

TEST_F(EmoticonCacheTest, sizeAttributeDecidesTheSectionLength)
{
    // The size says 5 but only three records follow: indexes 3 and 4 exist with empty id and text.
    // These empty records must not be found by the empty text either.
    EmoticonCache larger(write(table("<clasic size=\"5\"><em id=\"1\">a</em><em id=\"2\">b</em>"
                                     "<em id=\"3\">c</em></clasic>")));
    ASSERT_EQ(larger.getClassicCount(), 5);
    EXPECT_EQ(larger.getEmoByIndex(2)->text, "c");
    EXPECT_EQ(larger.getEmoByIndex(3)->id, "");
    EXPECT_EQ(larger.getEmoByIndex(4)->text, "");
    EXPECT_EQ(larger.getPathFromName(""), "");
    EXPECT_EQ(larger.getOtherPtr(), nullptr);

    EmoticonCache smaller(write(table("<other size=\"2\"><em id=\"1\">a</em><em id=\"2\">b</em>"
                                      "<em id=\"3\">c</em></other>")));
    EXPECT_EQ(smaller.getOtherCount(), 2);
    EXPECT_EQ(smaller.getPathFromName("c"), "");
    // Without a classic section the other one starts at index 0, so its two records end at index 1
    // and the third is dropped.
    EXPECT_EQ(smaller.getEmoByIndex(2), nullptr);
}

TEST_F(EmoticonCacheTest, oddSizesAndDuplicates)
{
    // A negative size and one above kMaxSectionSize both leave their section empty, and its
    // records are missing from the text lookup too.
    EmoticonCache odd(write(table("<clasic size=\"-3\"><em id=\"1\">a</em></clasic>"
                                  "<other size=\"99999999999\"><em id=\"2\">b</em></other>")));
    EXPECT_EQ(odd.getClassicCount(), 0);
    EXPECT_EQ(odd.getClassicPtr(), nullptr);
    EXPECT_EQ(odd.getOtherCount(), 0);
    EXPECT_EQ(odd.getPathFromName("a"), "");

    // A size that is no number and a missing size both count as 0.
    EmoticonCache notNumber(write(table("<clasic size=\"x\"><em id=\"1\">a</em></clasic>"
                                        "<other><em id=\"2\">b</em></other>")));
    EXPECT_EQ(notNumber.getClassicCount() + notNumber.getOtherCount(), 0);

    // Both sections hold the text "same". The lookup gives the record of "other", which stands
    // first in the file although the classic records come first in the numbering.
    EmoticonCache twice(write(table("<other size=\"1\"><em id=\"9\">same</em></other>"
                                    "<clasic size=\"2\"><em id=\"1\">same</em><em>noid</em></clasic>")));
    EXPECT_EQ(twice.getPathFromName("same"), "<img src=\":/Res/FaceMgr/em/9.png\"/>");
    // Index 1 is the second classic record; lacking an id attribute, it keeps its text and gets an
    // empty id.
    EXPECT_EQ(twice.getEmoByIndex(1)->id, "");
    EXPECT_EQ(twice.getEmoByIndex(1)->text, "noid");
}

TEST_F(EmoticonCacheTest, repeatedSectionReplacesTheEarlierOne)
{
    EmoticonCache cache(write(table("<clasic size=\"2\"><em id=\"1\">old</em><em id=\"2\">kept</em></clasic>"
                                    "<other size=\"1\"><em id=\"3\">other</em></other>"
                                    "<clasic size=\"1\"><em id=\"4\">new</em></clasic>")));
    // The second classic section has size 1 and replaces both earlier records, so "kept"
    // disappears even though no new record takes its index.
    ASSERT_EQ(cache.getClassicCount(), 1);
    EXPECT_EQ(cache.getClassicPtr()->text, "new");
    EXPECT_EQ(cache.getPathFromName("old"), "");
    EXPECT_EQ(cache.getPathFromName("kept"), "");
    EXPECT_EQ(cache.getPathFromName("new"), "<img src=\":/Res/FaceMgr/em/4.png\"/>");
    // The section between the two classic ones is untouched by the replacement.
    EXPECT_EQ(cache.getPathFromName("other"), "<img src=\":/Res/FaceMgr/em/3.png\"/>");
}

TEST_F(EmoticonCacheTest, copiesAreDeep)
{
    auto source = std::make_unique<EmoticonCache>(ovtest::shippedEmoticonTable());
    EmoticonCache copy(*source);
    EmoticonCache assigned(write(table("<clasic size=\"1\"><em id=\"1\">x</em></clasic>")));
    assigned = *source;
    EXPECT_NE(copy.getClassicPtr(), source->getClassicPtr());
    // The source is destroyed before the copies are read, so a copy that still pointed into it
    // would not go unnoticed behind a living object.
    source.reset();
    for (const EmoticonCache* cache : {&copy, &assigned}) {
        EXPECT_EQ(cache->getEmoByIndex(92)->text, "地主妄想");
        EXPECT_EQ(cache->getPathFromName("微笑"), "<img src=\":/Res/FaceMgr/em/001.png\"/>");
        // The target of the assignment held "x" before; its old text index must be gone as well.
        EXPECT_EQ(cache->getPathFromName("x"), "");
    }
}

TEST_F(EmoticonCacheTest, unreadableOrMalformedFileLeavesAnEmptyTable)
{
    // In turn: a section that is never closed, text that is not XML, and a well-formed file whose
    // root is not "face".
    for (const std::string& content :
         {std::string("<face><clasic size=\"1\"><em id=\"1\">a</em></face>"), std::string("not xml <"),
          std::string("<other size=\"1\"><em id=\"1\">a</em></other>")}) {
        EmoticonCache cache(write(content));
        EXPECT_EQ(cache.getClassicCount() + cache.getOtherCount(), 0) << content;
        EXPECT_EQ(cache.getEmoByIndex(0), nullptr);
        EXPECT_EQ(cache.getPathFromName("a"), "");
    }
    // A folder exists but cannot be read as a file, which gives an empty table and not the
    // fallback.
    EmoticonCache folder(dir.path());
    EXPECT_EQ(folder.getClassicCount(), 0);
}

// rapidxml recurses once per level: a file nested past the limit is refused
// whole before it is parsed, one at the limit is read.
TEST_F(EmoticonCacheTest, fileNestedPastTheLimitLeavesAnEmptyTable)
{
    // The face and clasic elements are two levels themselves, so 62 inner levels reach the limit
    // of 64 and 63 pass it.
    const auto wrapped = [](int levels) {
        return table("<clasic size=\"1\"><em id=\"1\">a</em>" +
                     ovtest::nested("<x>", "</x>", size_t(levels)) + "</clasic>");
    };
    EmoticonCache atLimit(write(wrapped(EmoticonCache::kMaxDepth - 2)));
    EXPECT_EQ(atLimit.getClassicCount(), 1);
    for (int levels : {EmoticonCache::kMaxDepth - 1, 100000}) {
        // Created before the cache, so that the rise covers its construction. The bound below is
        // 100 MiB.
        ovtest::ResidentPeak peak;
        EmoticonCache deep(write(wrapped(levels)));
        EXPECT_EQ(deep.getClassicCount() + deep.getOtherCount(), 0) << levels;
        if (ovtest::kResidentPeakMeaningful) {
            EXPECT_LT(peak.rise(), size_t(100) << 20);
        }
    }
}

// Writes Resource/emo.dat beside the test program and removes it again.
class FallbackTable {
public:
    explicit FallbackTable(const std::string& content)
    {
        OHelper::fs::path folder = OHelper::fs::module_dir().parent_path();
        folder /= "Resource";
        m_folder = folder.string();
        OHelper::fs::create_directories(folder);
        ovtest::writeFile(m_folder + "/emo.dat", content);
    }
    // The file goes first, because it would keep the folder from being empty. As a destructor this
    // also runs when a failed ASSERT leaves the test early.
    ~FallbackTable()
    {
        std::remove((m_folder + "/emo.dat").c_str());
        OHelper::fs::remove_directory(OHelper::fs::path(m_folder));
    }

private:
    std::string m_folder;
};

TEST_F(EmoticonCacheTest, missingOrEmptyFileReadsTheProgramsResourceTable)
{
    // Must outlive the loop, since each cache reads this table while it is built. The three paths
    // are an empty one, one without a file and one to a file of zero bytes.
    FallbackTable fallback(table("<clasic size=\"1\"><em id=\"7\">fallback</em></clasic>"));
    for (const std::string& path : {std::string(), dir.file("missing.dat"), write("")}) {
        EmoticonCache cache(path);
        ASSERT_EQ(cache.getClassicCount(), 1) << path;
        EXPECT_EQ(cache.getClassicPtr()->text, "fallback");
    }
}

} // namespace

} // namespace emoticon_cache_test
