// The work browsers' emoticon table: read from emo.dat in the common folder
// of a temporary HOME, once for the whole process.
#include "client/litework/editors/LWEmoticonCache.h"

#include "client/framework/UserFolders.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lw_emoticon_cache_test {

namespace {

std::string table(const std::string& text, const std::string& id)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<face><clasic size=\"1\"><em id=\"" + id + "\">" + text +
           "</em></clasic></face>\n";
}

std::string emoPath()
{
    OHelper::fs::path path = commonDir();
    path /= "emo.dat";
    return path.string();
}

TEST(LWEmoticonCacheTest, oneTableForEveryCallerReadOnceFromTheCommonFolder)
{
    ovtest::TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ovtest::writeFile(emoPath(), table("工作", "042"));
    ASSERT_NE(emoPath().find(home.path()), std::string::npos);

    // The first callers race from several threads; all get the one table.
    std::vector<EmoticonCache*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = LWEmoticonCache::instance(); });
    for (std::thread& t : threads)
        t.join();
    const std::set<EmoticonCache*> distinct(seen.begin(), seen.end());
    ASSERT_EQ(distinct.size(), 1u);
    EmoticonCache* cache = *distinct.begin();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->getPathFromName("工作"), "<img src=\":/Res/FaceMgr/em/042.png\"/>");
    EXPECT_EQ(cache->getPathFromName("微笑"), "");

    // A later browser shares it; the file changed since is not read again.
    ovtest::writeFile(emoPath(), table("微笑", "001"));
    EXPECT_EQ(LWEmoticonCache::instance(), cache);
    EXPECT_EQ(cache->getPathFromName("工作"), "<img src=\":/Res/FaceMgr/em/042.png\"/>");
    EXPECT_EQ(cache->getPathFromName("微笑"), "");
}

} // namespace

} // namespace lw_emoticon_cache_test
