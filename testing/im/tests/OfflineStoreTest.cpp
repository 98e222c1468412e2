#include "testing/im/OfflineStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ovtest::XmlElement chat(const std::string& id, const std::string& peer, bool echo)
{
    ovtest::XmlElement message;
    message.name = "message";
    message.attrs = {{"type", "chat"}, {"id", id}, {"from", peer + "/pc"}, {"to", "me@im.test"}};
    if (echo)
        message.attrs["echo"] = "true";
    return message;
}

// The counts of one conversation in the list: "<count>n</count><unread>m</unread>".
std::string countsOf(const std::string& list, const std::string& peer)
{
    const size_t at = list.find("<conversation>" + peer + "</conversation>");
    if (at == std::string::npos)
        return std::string();
    const size_t start = list.find("<count>", at);
    return list.substr(start, list.find("<list>", start) - start);
}

// An own message from another device answers the conversation: what came
// before it is read, what came after it is not.
TEST(OfflineStoreTest, unreadCountsOnlyMessagesAfterTheLastOwnOne)
{
    ovtest::OfflineStore store;
    store.keep("me", chat("a1", "a@im.test", false));
    store.keep("me", chat("a2", "a@im.test", true));
    store.keep("me", chat("a3", "a@im.test", false));
    store.keep("me", chat("b1", "b@im.test", false));
    store.keep("me", chat("b2", "b@im.test", false));
    store.keep("me", chat("c1", "c@im.test", false));
    store.keep("me", chat("c2", "c@im.test", true));
    const std::string list = store.takeList("me");
    EXPECT_EQ("<count>3</count><unread>1</unread>", countsOf(list, "a@im.test"));
    EXPECT_EQ("<count>2</count><unread>2</unread>", countsOf(list, "b@im.test"));
    EXPECT_EQ("<count>2</count><unread>0</unread>", countsOf(list, "c@im.test"));
    EXPECT_LT(list.find("id=\"a3\""), list.find("id=\"a1\"")) << "newest first";
    EXPECT_EQ(0u, store.count("me")) << "handed over once";
}

} // namespace
