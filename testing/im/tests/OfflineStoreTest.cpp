#include "testing/im/OfflineStore.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace offline_store_test {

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

ovtest::XmlElement stamped(const std::string& id, const std::string& peer, uint64_t stamp)
{
    ovtest::XmlElement message = chat(id, peer, false);
    ovtest::XmlElement time;
    time.name = "timestamp";
    time.text = std::to_string(stamp);
    message.children.push_back(time);
    return message;
}

// What a connection was handed and its client did not acknowledge comes again in
// the list of a later connection; an acknowledgement or a confirmed batch ends it.
TEST(OfflineStoreTest, handedOverMessagesWaitForTheirAcknowledgement)
{
    ovtest::OfflineStore store;
    store.handedOver("me", stamped("p1", "a@im.test", 100), 1);
    store.handedOver("me", stamped("p2", "a@im.test", 200), 1);
    store.keep("me", stamped("w1", "b@im.test", 300));
    store.acknowledge("me", "p1");
    EXPECT_EQ(1u, store.count("me"));
    EXPECT_EQ(1u, store.unconfirmed("me"));
    // The same connection lists only what waited; a later one also what was not acknowledged.
    const std::string same = store.takeList("me", 1);
    EXPECT_NE(same.find("id=\"w1\""), std::string::npos);
    EXPECT_EQ(same.find("id=\"p2\""), std::string::npos);
    const std::string later = store.takeList("me", 2);
    EXPECT_NE(later.find("id=\"p2\""), std::string::npos);
    EXPECT_NE(later.find("id=\"w1\""), std::string::npos);
    EXPECT_EQ(later.find("id=\"p1\""), std::string::npos);
    // A batch confirmed by its times ends only the messages of its conversation within them.
    store.confirm("me", "chat", "b@im.test", 300, 300);
    EXPECT_EQ(1u, store.unconfirmed("me"));
    store.confirm("me", "chat", "a@im.test", 201, 900);
    EXPECT_EQ(1u, store.unconfirmed("me"));
    store.confirm("me", "chat", "a@im.test", 100, 200);
    EXPECT_EQ(0u, store.unconfirmed("me"));
    EXPECT_EQ(0u, store.count("me"));
}

// A sender that did not learn that its message was taken sends it again under
// its id: the store keeps one message, from its first time.
TEST(OfflineStoreTest, messageSentAgainUnderItsIdStaysOne)
{
    ovtest::OfflineStore store;
    store.keep("me", stamped("r1", "a@im.test", 100));
    store.keep("me", stamped("r1", "a@im.test", 500));
    store.handedOver("me", stamped("h1", "a@im.test", 200), 1);
    store.handedOver("me", stamped("h1", "a@im.test", 600), 2);
    EXPECT_EQ(1u, store.count("me"));
    EXPECT_EQ(1u, store.unconfirmed("me"));
    const std::string list = store.takeList("me", 3);
    EXPECT_EQ(list.find("id=\"r1\""), list.rfind("id=\"r1\""));
    EXPECT_EQ(list.find("id=\"h1\""), list.rfind("id=\"h1\""));
    EXPECT_NE(list.find(">100<"), std::string::npos);
    EXPECT_EQ(list.find(">500<"), std::string::npos);
    // Handed over last on connection 2: its client's acknowledgement ends it.
    store.acknowledge("me", "h1");
    EXPECT_EQ(1u, store.unconfirmed("me"));
}

// Kept in a folder, what a store held waits again in the next store made on it.
TEST(OfflineStoreTest, storeMadeAgainOnItsFolderOffersWhatWasNotAcknowledged)
{
    ovtest::TempDir folder;
    {
        ovtest::OfflineStore store(folder.path());
        store.keep("me", stamped("w1", "a@im.test", 100));
        store.handedOver("me", stamped("p1", "a@im.test", 200), 3);
        store.handedOver("me", stamped("p2", "a@im.test", 300), 3);
        store.acknowledge("me", "p2");
        store.keep("../other", stamped("o1", "a@im.test", 400));
    }
    ovtest::OfflineStore again(folder.path());
    EXPECT_EQ(2u, again.count("me"));
    EXPECT_EQ(1u, again.count("../other"));
    const std::string list = again.takeList("me", 1);
    EXPECT_NE(list.find("id=\"w1\""), std::string::npos);
    EXPECT_NE(list.find("id=\"p1\""), std::string::npos);
    EXPECT_EQ(list.find("id=\"p2\""), std::string::npos);
}

// A long history goes in batches, newest first: the list carries the newest
// with the messages kept for the conversation and counts them all; each
// detail request the next older batch and what is left before it.
TEST(OfflineStoreTest, aSeriesIsHandedOverInBatchesNewestFirst)
{
    ovtest::OfflineStore store;
    store.keep("me", chat("live", "room@im.test", false));
    ovtest::OfflineSeries series;
    series.type = "chat";
    series.conversation = "room@im.test";
    series.count = 250;
    series.message = [](size_t i) { return chat("h" + std::to_string(i), "room@im.test", false); };
    store.keepSeries("me", series);
    EXPECT_EQ(251u, store.count("me"));

    const std::string list = store.takeList("me");
    EXPECT_EQ("<count>251</count><unread>1</unread>", countsOf(list, "room@im.test"));
    EXPECT_LT(list.find("id=\"live\""), list.find("id=\"h249\""));
    EXPECT_LT(list.find("id=\"h249\""), list.find("id=\"h230\""));
    EXPECT_EQ(std::string::npos, list.find("id=\"h229\""));

    ovtest::XmlElement request;
    request.name = "iq";
    ovtest::XmlElement action;
    action.name = "action";
    for (const char* field : {"type", "conversation"}) {
        ovtest::XmlElement child;
        child.name = field;
        child.text = field == std::string("type") ? "chat" : "room@im.test";
        action.children.push_back(child);
    }
    request.children.push_back(action);
    const std::string second = store.detail("me", request);
    EXPECT_NE(std::string::npos, second.find("<count>230</count>"));
    EXPECT_LT(second.find("id=\"h229\""), second.find("id=\"h30\""));
    EXPECT_EQ(std::string::npos, second.find("id=\"h29\""));
    const std::string third = store.detail("me", request);
    EXPECT_NE(std::string::npos, third.find("<count>30</count>"));
    EXPECT_NE(std::string::npos, third.find("id=\"h0\""));
    const std::string last = store.detail("me", request);
    EXPECT_NE(std::string::npos, last.find("<count>0</count>"));
    EXPECT_EQ(std::string::npos, last.find("<message"));
    EXPECT_EQ(0u, store.count("me"));
}

} // namespace

} // namespace offline_store_test
