/*
 * Pins the defaults and the copy behaviour of the reply, author and template records. Three tests
 * read freshly built records; the last one changes copies and checks that the originals stay as
 * they were. The records are exchanged by value, so storage shared between copies would let one
 * holder change the other's data.
 */
#include "core/litework/LwRecords.h"

#include <gtest/gtest.h>

namespace lw_records_test {

namespace {

TEST(LwRecordsTest, defaultReplyIsEmptyWithContentVersionAndPlatform)
{
    const LWCORE::LW_REPLY_DATA reply;
    EXPECT_EQ("1.0.0", reply.version);
    EXPECT_EQ("pc", reply.from);
    EXPECT_EQ(0, reply.kind);
    EXPECT_EQ(0, reply.sendstate);
    EXPECT_EQ(0, reply.workid);
    EXPECT_EQ(0, reply.replyid);
    EXPECT_EQ(0u, reply.fromuid);
    EXPECT_EQ(0u, reply.touid);
    EXPECT_EQ(0, reply.ctime);
    EXPECT_TRUE(reply.localid.empty() && reply.toname.empty() && reply.html.empty());
    EXPECT_TRUE(reply.ats.empty() && reply.likeuids.empty() && reply.imgs.empty() && reply.files.empty());
}

TEST(LwRecordsTest, defaultAuthorCountsAsAllRead)
{
    const LWCORE::LW_DALIY_AUTH_DATA author;
    // A new author starts at 1 and falls to 0 with the first unread log; a default of 0 would show
    // an author as unread before any log was looked at.
    EXPECT_EQ(1, author.allread);
    EXPECT_EQ(0u, author.uid);
    EXPECT_EQ(0, author.ctime);
    EXPECT_EQ(0, author.reserved);
    EXPECT_EQ(0, author.workid);
    EXPECT_TRUE(author.name.empty() && author.title.empty() && author.summary.empty());
}

TEST(LwRecordsTest, defaultTemplateIsEmpty)
{
    const LWCORE::DAY_TPL_ITEM tpl;
    EXPECT_EQ(0, tpl.version);
    EXPECT_TRUE(tpl.json.empty() && tpl.icon.empty() && tpl.name.empty() && tpl.layout.empty());
    const LWCORE::DAY_TPL_LAYOUT section;
    EXPECT_EQ(0, section.index);
    EXPECT_EQ(0, section.size);
    EXPECT_TRUE(section.summary.empty());
}

TEST(LwRecordsTest, copiesOfAReplyAndATemplateAreDeep)
{
    LWCORE::LW_REPLY_DATA reply;
    reply.ats[7] = "张三";
    reply.imgs.push_back("http://files/1.png");
    reply.likeuids.push_back(9);
    Orvan::FileInfo file;
    file.file_name = "a.doc";
    reply.files.push_back(file);

    LWCORE::LW_REPLY_DATA copy(reply);
    // Built empty and assigned afterwards, so that copy assignment is tested beside the copy
    // constructor above.
    LWCORE::LW_REPLY_DATA assigned;
    assigned = reply;
    for (LWCORE::LW_REPLY_DATA* changed : {&copy, &assigned}) {
        changed->ats[7] = "李四";
        // The extra key tests the map itself: with shared storage reply.ats would hold two entries
        // below.
        changed->ats[8] = "王五";
        changed->imgs[0] = "http://files/2.png";
        changed->likeuids.clear();
        changed->files[0].file_name = "b.doc";
    }
    EXPECT_EQ(1u, reply.ats.size());
    EXPECT_EQ("张三", reply.ats.at(7));
    EXPECT_EQ("http://files/1.png", reply.imgs[0]);
    EXPECT_EQ(std::vector<uint32_t>{9}, reply.likeuids);
    EXPECT_EQ("a.doc", reply.files[0].file_name);

    LWCORE::DAY_TPL_ITEM tpl;
    // The braces fill index, size and summary by position; swapping the two integers in the struct
    // would still compile.
    tpl.layout.push_back({1, 200, "今日工作"});
    LWCORE::DAY_TPL_ITEM tplCopy = tpl;
    tplCopy.layout[0].summary = "明日计划";
    EXPECT_EQ("今日工作", tpl.layout[0].summary);
}

} // namespace

} // namespace lw_records_test
