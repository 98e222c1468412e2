// The development server's work service on the wire: works and replies are
// stored with the author the passport names, whatever the request claims;
// forged passports, anything done to works the user was not sent or that are
// not there, and changes to another user's work or reply are refused; each
// change reaches the next pull of those who hold the work, with only what
// changed, and is announced to them.
#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevWork.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/TestCa.h"
#include "testing/net/TlsTestClient.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace dev_work_service_test {
namespace {

using namespace devserver;

namespace {

// These ids must be among the people of DevSeed, because the fixture creates users and tokens for
// those alone.
constexpr uint32_t kZhang = 10001;
constexpr uint32_t kLi = 10002;
constexpr uint32_t kWang = 10003;
constexpr uint32_t kLiu = 10004;
// The kinds of work as they travel in "type" when posting and in "work_types" when pulling.
constexpr int kKnowledge = 0;
constexpr int kTask = 1;
constexpr int kDailyLog = 2;

// A work as a pull gives it: its status and sorted attribute ids.
using Change = std::pair<int, std::vector<int>>;
// Stands for a work that the pull doesn't mention. Status 1 keeps it apart from the expected
// changes below, which have 0 or -1.
const Change kUnchanged{1, {}};

// Looks in "works" before "changed_works" and takes the first entry with the id, so callers
// needn't care which list carried it. The ids are sorted because their order in the answer doesn't
// matter, but duplicates stay: two member rows give {104, 104}.
Change ChangeOf(const Json::Value& pull, int64_t workid)
{
    for (const char* list : {"works", "changed_works"}) {
        for (const Json::Value& w : pull[list]) {
            if (w["workid"].asInt64() != workid)
                continue;
            Change change{w["status"].asInt(), {}};
            for (const Json::Value& a : w["attributes"])
                change.second.push_back(a["attrid"].asInt());
            std::sort(change.second.begin(), change.second.end());
            return change;
        }
    }
    return kUnchanged;
}

// What a client keeps of a pull: the highest work id and the latest time of the works and their attributes.
struct Cursor {
    // Starting at zero makes the first pull that of a client holding nothing.
    int64_t above = 0;
    int64_t after = 0;

    // Both values only ever rise, so an empty page leaves the cursor where it was. The attributes'
    // times count as well as the work's own, so that a change already seen isn't asked for again.
    void advance(const Json::Value& pull)
    {
        for (const char* list : {"works", "changed_works"}) {
            for (const Json::Value& w : pull[list]) {
                above = std::max(above, w["workid"].asInt64());
                after = std::max({after, w["ctime"].asInt64(), w["mtime"].asInt64()});
                for (const Json::Value& a : w["attributes"])
                    after = std::max({after, a["ctime"].asInt64(), a["mtime"].asInt64()});
            }
        }
    }
};

// One attribute row as a client sends it. What slaveid means depends on the attribute: in a member
// row (104) it is the member's uid, in a title (101) or a text (201) it is 0.
Json::Value Attribute(int attrid, int64_t slaveid, int64_t value, const std::string& strval)
{
    Json::Value a(Json::objectValue);
    a["attrid"] = attrid;
    a["slaveid"] = Json::Int64(slaveid);
    a["value"] = Json::Int64(value);
    a["strval"] = strval;
    return a;
}

// An action one user asks for, and the code the service must answer.
struct ActionCase {
    const char* name;
    const char* action;
    uint32_t uid;
    Json::Value rawdata;
    std::string token; // empty: the user's own
    int code;
};

// Requests travel the whole way: ask() posts JSON over TLS to the work server, the service
// answers, and what it wants to tell a user lands in notices through the callback. The helpers
// below build the raw data of one action each or read one part of an answer, and pulls show what
// was really stored.
class DevWorkServiceTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so the servers find ca ready, and the
    // service finds the servers, the directory, the mutex and the notices.
    DevWorkServiceTest()
        : work(ca.server()), chat({ca.server().certPath, ca.server().keyPath}),
          service(work, chat, users, DevSeed(), true, [this](uint32_t uid, const std::string& body) {
              // Parsed before the lock is taken, so the lock covers the append alone. Each user's
              // notices stay in the order they came, which actionsTo() passes on.
              Json::Value notice;
              Json::Reader().parse(body, notice);
              std::lock_guard<std::mutex> lock(mutex);
              notices[uid].push_back(notice);
          })
    {
        for (const SeedPerson& p : DevSeed().people) {
            DevUser user;
            user.uid = p.uid;
            user.name = p.name;
            users.addUser(user);
        }
        for (const SeedPerson& p : DevSeed().people)
            tokens[p.uid] = users.issueToken(p.uid);
    }

    // Each case asked in turn; its answer must carry its code.
    void expectCodes(const std::vector<ActionCase>& cases)
    {
        // Asked strictly in the order of the list, as later cases may depend on earlier ones, such
        // as a second delete of the same work. A wrong code is reported with the case's name and
        // the rest still run.
        for (const ActionCase& c : cases)
            EXPECT_EQ(c.code, codeOf(ask(c.action, c.uid, c.rawdata, c.token))) << c.name;
    }
    // The answer of one request: {"result":{"code"},"rawdata"}.
    Json::Value ask(const std::string& action, uint32_t uid, const Json::Value& rawdata,
                    const std::string& token = std::string())
    {
        Json::Value envelope(Json::objectValue);
        envelope["action"] = action;
        envelope["passport"]["uid"] = uid;
        // An empty token means the user's own, so a case that wants a wrong passport has to name a
        // token, for example that of another user.
        envelope["passport"]["token"] = token.empty() ? tokens[uid] : token;
        envelope["passport"]["expires"] = 0;
        envelope["rawdata"] = rawdata;
        const std::string body = Json::FastWriter().write(envelope);
        // Each request has a connection of its own. "Connection: close" is what lets readToEnd()
        // take the end of the stream as the end of the answer.
        ovtest::TlsTestClient client(ca, work.port());
        EXPECT_TRUE(client.connected());
        client.write(
            "POST / HTTP/1.1\r\nHost: work\r\nConnection: close\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
        const std::string reply = client.readToEnd();
        // The body starts after the four characters of the blank line that ends the headers.
        const size_t start = reply.find("\r\n\r\n");
        Json::Value answer;
        // The failure must be recorded here: a null answer reads as code 0 in codeOf(), which
        // callers would take for success.
        if (start == std::string::npos || !Json::Reader().parse(reply.substr(start + 4), answer))
            ADD_FAILURE() << "no JSON answer to " << action << ": " << reply;
        return answer;
    }

    // Missing fields read as 0, the same as success, so this relies on ask() having reported an
    // answer that couldn't be parsed.
    static int codeOf(const Json::Value& answer) { return answer["result"]["code"].asInt(); }

    // A task from zhang to the members, as the client posts it; its id.
    int64_t postTask(const std::string& title, const std::vector<uint32_t>& members)
    {
        // Each member becomes a row 104 with the uid as its slaveid. An empty list gives a task
        // that nobody but 张伟 holds, which the tests use as his private memo. The names are all
        // "someone", so nothing can hang on them.
        Json::Value rawdata(Json::objectValue);
        rawdata["type"] = kTask;
        rawdata["attributes"]["unique"].append(Attribute(101, 0, 0, title));
        rawdata["attributes"]["multi"] = Json::Value(Json::arrayValue);
        for (uint32_t uid : members)
            rawdata["attributes"]["multi"].append(Attribute(104, uid, 3, "someone"));
        rawdata["attributes"]["custom_unique"] = Json::Value(Json::arrayValue);
        const Json::Value answer = ask("work.post", kZhang, rawdata);
        EXPECT_EQ(0, codeOf(answer));
        return answer["rawdata"]["workid"].asInt64();
    }

    Json::Value replyRawdata(int64_t workid, const std::string& text)
    {
        // Carries the text (201) and no author, because the service takes that from the passport.
        // A test that wants to claim another author appends a row 203 itself.
        Json::Value rawdata(Json::objectValue);
        rawdata["workid"] = Json::Int64(workid);
        rawdata["attributes"]["unique"].append(Attribute(201, 0, 0, text));
        rawdata["attributes"]["multi"] = Json::Value(Json::arrayValue);
        rawdata["attributes"]["custom_unique"] = Json::Value(Json::arrayValue);
        return rawdata;
    }

    Json::Value pull(uint32_t uid, int64_t workid, int64_t maxReplyid = 0, int64_t maxReplyTime = 0)
    {
        // With the defaults this is the pull of a client that holds no replies. Given a reply's id
        // and its ctime, it is that of a client which has the reply, so the answer shows what
        // happened to it since. Code 0 is expected even for a user who was not sent the work; he
        // gets an empty list.
        Json::Value rawdata(Json::objectValue);
        rawdata["pull_type"] = 0;
        rawdata["limit"] = 10;
        rawdata["workid"] = Json::Int64(workid);
        rawdata["max_replyid"] = Json::Int64(maxReplyid);
        rawdata["min_replyid"] = 0;
        rawdata["max_reply_time"] = Json::Int64(maxReplyTime);
        const Json::Value answer = ask("reply.pull", uid, rawdata);
        EXPECT_EQ(0, codeOf(answer));
        return answer["rawdata"]["replys"];
    }

    std::vector<std::string> actionsTo(uint32_t uid)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> actions;
        for (const Json::Value& notice : notices[uid])
            actions.push_back(notice["action"].asString());
        return actions;
    }

    // The work pull of a client that holds the works up to above and their
    // changes up to after.
    Json::Value workPull(uint32_t uid, int kind, int64_t above = 0, int64_t after = 0)
    {
        // A client passes the two values of its Cursor here: works above the first are new to it,
        // and changes after the second are news about those it holds. Personal attributes are
        // asked for from time 0, so marks such as a hidden work come with each of these pulls.
        Json::Value rawdata(Json::objectValue);
        rawdata["work_types"].append(kind);
        rawdata["pull_type"] = 0;
        rawdata["limit"] = 50;
        rawdata["max_workid"] = Json::Int64(above);
        rawdata["min_workid"] = 0;
        rawdata["max_attr_time"] = Json::Int64(after);
        rawdata["max_personal_attr_time"] = 0;
        const Json::Value answer = ask("work.pull", uid, rawdata);
        EXPECT_EQ(0, codeOf(answer));
        return answer["rawdata"];
    }

    // Whether a client of uid that holds nothing yet is given the work.
    bool isGiven(uint32_t uid, int kind, int64_t workid)
    {
        // The page needs a name: looping over a part of a temporary answer would leave the loop
        // with a destroyed value.
        const Json::Value page = workPull(uid, kind);
        for (const Json::Value& w : page["works"])
            if (w["workid"].asInt64() == workid)
                return true;
        return false;
    }

    // Notices are never cleared, so tests compare this count before and after a step.
    int noticesTo(uint32_t uid)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(notices[uid].size());
    }

    static Json::Value idOf(int64_t workid, int64_t replyid = 0)
    {
        Json::Value rawdata(Json::objectValue);
        rawdata["workid"] = Json::Int64(workid);
        // A replyid of 0 is left out altogether, so the request is about the work itself. likeOf()
        // differs and always writes the field.
        if (replyid != 0)
            rawdata["replyid"] = Json::Int64(replyid);
        return rawdata;
    }

    static Json::Value updateOf(int64_t workid, const char* collection, const Json::Value& attribute)
    {
        Json::Value rawdata = idOf(workid);
        // All three collections are sent, as in a post, and just the named one has a row.
        for (const char* name : {"unique", "multi", "custom_unique"})
            rawdata["attributes"][name] = Json::Value(Json::arrayValue);
        rawdata["attributes"][collection].append(attribute);
        return rawdata;
    }

    static Json::Value likeOf(int64_t workid, int64_t replyid, bool like)
    {
        Json::Value rawdata = idOf(workid);
        // 0 means a like of the work, another number a like of that reply.
        rawdata["replyid"] = Json::Int64(replyid);
        rawdata["like"] = like;
        return rawdata;
    }

    static Json::Value membersOf(int64_t workid, const std::vector<uint32_t>& removed,
                                 const std::vector<uint32_t>& added)
    {
        // The two lists differ in form: those to remove are bare uids, those to add are full
        // member rows like the ones postTask() sends.
        Json::Value rawdata = idOf(workid);
        rawdata["remove"] = Json::Value(Json::arrayValue);
        rawdata["add"] = Json::Value(Json::arrayValue);
        for (uint32_t uid : removed)
            rawdata["remove"].append(uid);
        for (uint32_t uid : added)
            rawdata["add"].append(Attribute(104, uid, 3, "someone"));
        return rawdata;
    }

    ovtest::TestCa ca;
    ovtest::FakeWorkServer work;
    ovtest::FakeChatServer chat;
    DevDirectory users;
    std::map<uint32_t, std::string> tokens;
    std::mutex mutex;
    // The parsed notices by the uid they were meant for, guarded by mutex.
    std::map<uint32_t, std::vector<Json::Value>> notices;
    // Declared last so that it is destroyed first, while the servers, the directory and what its
    // callback writes to still exist.
    DevWork service;
};

TEST_F(DevWorkServiceTest, refusesForgedPassportsAndWhatTheUserMayNotDo)
{
    // Two tasks of 张伟: one that 李娜 was sent and one that she was not. The refusals below play on
    // this difference.
    const int64_t shared = postTask("联调问题清单", {kLi});
    const int64_t own = postTask("个人备忘", {});
    const Json::Value zhangs = ask("work.reply", kZhang, replyRawdata(shared, "张伟的回复"));
    ASSERT_EQ(0, codeOf(zhangs));
    Json::Value deleteZhangs(Json::objectValue);
    deleteZhangs["workid"] = Json::Int64(shared);
    deleteZhangs["replyid"] = zhangs["rawdata"]["replyid"];
    Json::Value room(Json::objectValue);
    room["workid"] = Json::Int64(own);
    // The kinds used here are 0, 1 and 2, so 7 names none of them.
    Json::Value badKind(Json::objectValue);
    badKind["type"] = 7;

    // Two codes are told apart: -14001 when the token isn't that of the user named, -14006 when
    // the passport is good but the action isn't allowed or makes no sense. The last case repeats
    // the room request as the creator, which shows that it failed for 李娜 because of who she is and
    // not because of its form.
    expectCodes({
        {"a reply with another user's token", "work.reply", kLi, replyRawdata(shared, "x"), tokens[kZhang],
         -14001},
        {"a reply to a work she was not sent", "work.reply", kLi, replyRawdata(own, "x"), "", -14006},
        {"a delete of another user's reply", "reply.delete", kLi, deleteZhangs, "", -14006},
        {"the room of a work she was not sent", "work.task2chat", kLi, room, "", -14006},
        {"a post of no known kind", "work.post", kZhang, badKind, "", -14006},
        {"the room of her own work", "work.task2chat", kZhang, room, "", 0},
    });

    // Nothing refused was stored: 张伟's reply stands, no reply reached his own task,
    // and 李娜 does not see the replies of a task she was not sent.
    const Json::Value replies = pull(kZhang, shared);
    ASSERT_EQ(1u, replies.size());
    // Status 0 means that the reply still stands; a deleted one would come with -1.
    EXPECT_EQ(0, replies[0]["status"].asInt());
    EXPECT_EQ(0u, pull(kZhang, own).size());
    // Puts a reply into the memo first. Without it 李娜's empty pull below would prove nothing, as
    // there would be nothing to keep from her.
    ASSERT_EQ(0, codeOf(ask("work.reply", kZhang, replyRawdata(own, "备忘"))));
    EXPECT_EQ(0u, pull(kLi, own).size());
}

TEST_F(DevWorkServiceTest, storesTheAuthorOfThePassportAndAnnouncesChangesToTheAudience)
{
    const int64_t shared = postTask("联调问题清单", {kLi});
    // Read without waiting, here and below, so the tests count on the service handing out its
    // notices before it answers the request.
    EXPECT_EQ(std::vector<std::string>{"work.changed"}, actionsTo(kLi));
    EXPECT_TRUE(actionsTo(kZhang).empty()) << "the poster's own client has the work";
    EXPECT_TRUE(actionsTo(kWang).empty()) << "not sent to him";

    // 李娜 claims to be 王磊 in the reply's author attribute.
    Json::Value rawdata = replyRawdata(shared, "第三条已经修复");
    // The false claim is a row 203 naming 王磊, sent with 李娜's own valid passport.
    rawdata["attributes"]["unique"].append(Attribute(203, kWang, 0, "王磊"));
    const Json::Value answer = ask("work.reply", kLi, rawdata);
    ASSERT_EQ(0, codeOf(answer));
    const int64_t replyid = answer["rawdata"]["replyid"].asInt64();
    const int64_t ctime = answer["rawdata"]["ctime"].asInt64();
    EXPECT_GT(replyid, 0);
    EXPECT_GT(ctime, 0);
    // The author of a reply is told of it too, unlike the poster of a work, who hears nothing of
    // his own post.
    EXPECT_EQ((std::vector<std::string>{"work.changed", "reply.changed"}), actionsTo(kLi));
    EXPECT_EQ(std::vector<std::string>{"reply.changed"}, actionsTo(kZhang));

    const Json::Value replies = pull(kZhang, shared);
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ(replyid, replies[0]["replyid"].asInt64());
    std::vector<std::pair<int, int64_t>> authors;
    for (const Json::Value& a : replies[0]["attributes"]) {
        // In a reply's rows cateid is the work and masterid the reply.
        EXPECT_EQ(shared, a["cateid"].asInt64());
        EXPECT_EQ(replyid, a["masterid"].asInt64());
        if (a["attrid"].asInt() == 203)
            authors.emplace_back(203, a["slaveid"].asInt64());
    }
    // Exactly one author row, with 李娜's uid: the claimed one was replaced and not merely joined by
    // the right one.
    EXPECT_EQ((std::vector<std::pair<int, int64_t>>{{203, kLi}}), authors);

    // Her delete reaches the next pull of a client that holds the reply.
    Json::Value remove(Json::objectValue);
    remove["workid"] = Json::Int64(shared);
    remove["replyid"] = Json::Int64(replyid);
    ASSERT_EQ(0, codeOf(ask("reply.delete", kLi, remove)));
    // Asks as a client that already has the reply. The deleted reply is still listed, with status
    // -1, since the client could not otherwise learn that it must drop it.
    const Json::Value after = pull(kZhang, shared, replyid, ctime);
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ(replyid, after[0]["replyid"].asInt64());
    EXPECT_EQ(-1, after[0]["status"].asInt());
    EXPECT_EQ(-14006, codeOf(ask("reply.delete", kLi, remove))) << "deleted once";
    // One notice for the reply and one for its deletion. The refused second delete announced
    // nothing.
    EXPECT_EQ((std::vector<std::string>{"reply.changed", "reply.changed"}), actionsTo(kZhang));
}

// A work read stays read after the client starts again: the answer carries the
// mark the client stores, and the user's own pulls carry it from then on.
TEST_F(DevWorkServiceTest, keepsEachUsersReadMarkAndHandsItBackInTheirPulls)
{
    const int64_t shared = postTask("周报汇总", {kLi});
    // Reports, always as 李娜, that she has read the task up to the given reply.
    const auto readMark = [&](int64_t replyid) {
        Json::Value rawdata(Json::objectValue);
        rawdata["workid"] = Json::Int64(shared);
        rawdata["replyid"] = Json::Int64(replyid);
        return ask("reply.read", kLi, rawdata);
    };
    // Collects the read marks in a user's work pull. The request claims to hold the task already,
    // so the marks have to come even when the work itself is not sent again. Each mark names the
    // user in masterid and the work in slaveid.
    const auto marksIn = [&](uint32_t uid) {
        Json::Value rawdata(Json::objectValue);
        rawdata["work_types"].append(kTask);
        rawdata["max_workid"] = Json::Int64(shared);
        rawdata["limit"] = 10;
        std::vector<std::pair<int64_t, int64_t>> marks; // work, mark
        const Json::Value answer = ask("work.pull", uid, rawdata);
        for (const Json::Value& a : answer["rawdata"]["personal_attrs"]) {
            EXPECT_EQ(401, a["attrid"].asInt());
            EXPECT_EQ(uid, a["masterid"].asUInt());
            marks.emplace_back(a["slaveid"].asInt64(), a["value"].asInt64());
        }
        return marks;
    };

    // Reading a task without replies reports 0, and that still makes a mark: its value is 0, but
    // the row is there.
    const Json::Value first = readMark(0);
    ASSERT_EQ(0, codeOf(first));
    const Json::Value& mark = first["rawdata"]["read_attr"];
    EXPECT_EQ(401, mark["attrid"].asInt());
    EXPECT_EQ(kLi, mark["masterid"].asUInt());
    EXPECT_EQ(shared, mark["slaveid"].asInt64());
    EXPECT_EQ(0, mark["value"].asInt64());
    ASSERT_EQ(0, codeOf(readMark(7)));
    // The answer gives the mark that is kept and not the one reported: after 7, a report of 3
    // still yields 7. A second client that lags behind thus can't make replies unread again.
    EXPECT_EQ(7, readMark(3)["rawdata"]["read_attr"]["value"].asInt64()) << "a mark never goes back";
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{shared, 7}}), marksIn(kLi));
    EXPECT_TRUE(marksIn(kZhang).empty()) << "her mark is hers";

    // 王磊 was not sent the task: his read report is refused and marks nothing.
    Json::Value rawdata(Json::objectValue);
    rawdata["workid"] = Json::Int64(shared);
    EXPECT_EQ(-14006, codeOf(ask("reply.read", kWang, rawdata)));
    EXPECT_TRUE(marksIn(kWang).empty());
}

TEST_F(DevWorkServiceTest, refusesChangesByOthersAndToWorksThatAreNotThere)
{
    const int64_t shared = postTask("联调问题清单", {kLi});
    const int64_t own = postTask("个人备忘", {});
    const Json::Value lis = ask("work.reply", kLi, replyRawdata(shared, "李娜的回复"));
    ASSERT_EQ(0, codeOf(lis));
    const int64_t replyid = lis["rawdata"]["replyid"].asInt64();
    // The cursor is taken after the reply was stored, so whatever a later pull shows as changed
    // must come from the requests below.
    Cursor li;
    li.advance(workPull(kLi, kTask));
    const Json::Value title = Attribute(101, 0, 0, "改过的标题");
    // Flags 李娜's reply but is sent by 张伟 further down: having created the task gives him no right
    // to change what others wrote in it.
    Json::Value flagLis = updateOf(shared, "custom_unique", Attribute(2001, 0, 1, ""));
    flagLis["replyid"] = Json::Int64(replyid);
    // Serves as a work id and as a reply id that were never handed out.
    const int64_t missing = 999999;

    // The last four cases depend on their order. The memo is deleted once with success, and from
    // then on even its creator is refused a second delete, a reply and the list of readers.
    expectCodes({
        {"an update by a member", "work.update", kLi, updateOf(shared, "unique", title), "", -14006},
        {"an update with another user's token", "work.update", kLi, updateOf(shared, "unique", title),
         tokens[kZhang], -14001},
        {"an update of a work that is not there", "work.update", kZhang, updateOf(missing, "unique", title),
         "", -14006},
        {"a delete by a member", "work.delete", kLi, idOf(shared), "", -14006},
        {"members set by a member", "work.set_member", kLi, membersOf(shared, {kZhang}, {kWang}), "", -14006},
        {"a like of a work she was not sent", "work.like", kLi, likeOf(own, 0, true), "", -14006},
        {"a like of a reply that is not there", "work.like", kLi, likeOf(shared, missing, true), "", -14006},
        {"a hide of a work she was not sent", "work.hide", kLi, idOf(own), "", -14006},
        {"the readers of a work she was not sent", "work.read_detail", kLi, idOf(own), "", -14006},
        {"an update of another user's reply", "reply.update", kZhang, flagLis, "", -14006},
        {"the creator's delete of his memo", "work.delete", kZhang, idOf(own), "", 0},
        {"a second delete of it", "work.delete", kZhang, idOf(own), "", -14006},
        {"a reply to the deleted memo", "work.reply", kZhang, replyRawdata(own, "x"), "", -14006},
        {"the readers of the deleted memo", "work.read_detail", kZhang, idOf(own), "", -14006},
    });

    // Nothing refused was stored: 李娜's client finds no change to the task,
    // her reply is as she wrote it, and 王磊 is not given the task.
    EXPECT_EQ(kUnchanged, ChangeOf(workPull(kLi, kTask, li.above, li.after), shared));
    const Json::Value replies = pull(kLi, shared);
    ASSERT_EQ(1u, replies.size());
    // Text (201) and author (203) are all that a fresh reply has. A row of another kind would mean
    // that the refused flag or like was stored after all.
    for (const Json::Value& a : replies[0]["attributes"])
        EXPECT_TRUE(a["attrid"].asInt() == 201 || a["attrid"].asInt() == 203) << a;
    EXPECT_FALSE(isGiven(kWang, kTask, shared));
    EXPECT_FALSE(isGiven(kZhang, kTask, own)) << "deleted";
}

// Each client pulls when told, from the cursors its earlier pulls left; a
// change reaches it with only the attributes changed, the whole work when it
// was added since, status -1 when the work was deleted or taken from it.
TEST_F(DevWorkServiceTest, eachChangeReachesThePullsOfThoseHoldingTheWorkWithOnlyWhatChanged)
{
    const int64_t task = postTask("联调问题清单", {kLi, kWang});
    // 刘洋 holds a later task, so the first reaches him as a change once he is added.
    const int64_t later = postTask("周会纪要", {kLiu});
    // 刘洋's cursor stands at the later task, so the first one lies below it and can't reach him as
    // a new work. This is the condition for testing that it comes as a change.
    ASSERT_GT(later, task);
    const std::vector<uint32_t> clients = {kZhang, kLi, kWang, kLiu};
    std::map<uint32_t, Cursor> cursors;
    // Each client first takes in what is there, so that the steps start from an up-to-date state.
    for (uint32_t uid : clients)
        cursors[uid].advance(workPull(uid, kTask));

    // One action and its effect on all four clients. Clients missing from seen must find no change
    // to the task, and told must match exactly, so a notice too many fails as well.
    struct Step {
        const char* name;
        const char* action;
        uint32_t uid;
        Json::Value rawdata;
        std::map<uint32_t, Change> seen; // the others: kUnchanged
        std::set<uint32_t> told;
    };
    const Change title{0, {101}};
    const Change closed{0, {2100}};
    const Change liked{0, {110, 111}};
    // Two member rows changed: one for 王磊, who leaves, and one for 刘洋, who joins.
    const Change members{0, {104, 104}};
    // What 刘洋 gets when he is added is the sum of the steps before: the title, four member rows,
    // the two rows of the like and the closing mark 2100. A new step ahead of his joining that
    // sets another attribute has to be added here.
    const Change whole{0, {101, 104, 104, 104, 104, 110, 111, 2100}};
    const Change gone{-1, {}};
    // The steps build on each other and can't be reordered. Whoever acts is never told, as his
    // client has the answer. 王磊 is told of his removal and sees status -1 once; at the later
    // delete he is neither told nor shown anything.
    const std::vector<Step> steps = {
        {"a new title",
         "work.update",
         kZhang,
         updateOf(task, "unique", Attribute(101, 0, 0, "联调问题清单（第二版）")),
         {{kZhang, title}, {kLi, title}, {kWang, title}},
         {kLi, kWang}},
        {"the task closed",
         "work.update",
         kZhang,
         updateOf(task, "custom_unique", Attribute(2100, 0, 1, "已完成")),
         {{kZhang, closed}, {kLi, closed}, {kWang, closed}},
         {kLi, kWang}},
        {"李娜's like",
         "work.like",
         kLi,
         likeOf(task, 0, true),
         {{kZhang, liked}, {kLi, liked}, {kWang, liked}},
         {kZhang, kWang}},
        {"王磊 taken off, 刘洋 added",
         "work.set_member",
         kZhang,
         membersOf(task, {kWang}, {kLiu}),
         {{kZhang, members}, {kLi, members}, {kWang, gone}, {kLiu, whole}},
         {kLi, kWang, kLiu}},
        {"deleted",
         "work.delete",
         kZhang,
         idOf(task),
         {{kZhang, gone}, {kLi, gone}, {kLiu, gone}},
         {kLi, kLiu}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::map<uint32_t, int> before;
        // Taken for all clients before the action, so that a rise in the count afterwards belongs
        // to this step.
        for (uint32_t uid : clients)
            before[uid] = noticesTo(uid);
        ASSERT_EQ(0, codeOf(ask(step.action, step.uid, step.rawdata)));
        std::set<uint32_t> told;
        for (uint32_t uid : clients) {
            if (noticesTo(uid) > before[uid])
                told.insert(uid);
            Cursor& cursor = cursors[uid];
            // Clients that were not told pull as well, which shows that nothing changed for them
            // behind their backs.
            const Json::Value page = workPull(uid, kTask, cursor.above, cursor.after);
            const auto seen = step.seen.find(uid);
            EXPECT_EQ(seen == step.seen.end() ? kUnchanged : seen->second, ChangeOf(page, task)) << uid;
            // Moves on only after the check. Without this the next step would show old changes
            // again: closing the task would give {101, 2100} instead of {2100}.
            cursor.advance(page);
        }
        EXPECT_EQ(step.told, told);
    }
    EXPECT_FALSE(isGiven(kLi, kTask, task));
    // Even a member who once held the deleted task can't reply to it any more.
    EXPECT_EQ(-14006, codeOf(ask("work.reply", kLi, replyRawdata(task, "还在吗"))));
}

TEST_F(DevWorkServiceTest, likesCountOncePerUserAndAHiddenWorkLeavesOnlyTheHidersPulls)
{
    const int64_t task = postTask("联调问题清单", {kLi, kWang});
    const Json::Value lis = ask("work.reply", kLi, replyRawdata(task, "第三条已经修复"));
    const int64_t replyid = lis["rawdata"]["replyid"].asInt64();
    // One like or its withdrawal, and the count that the answer must give afterwards. Replyid 0 is
    // the task itself.
    struct Like {
        uint32_t uid;
        int64_t replyid;
        bool like;
        int count;
    };
    // Traced for the task: 李娜 makes 1, her second like leaves it at 1, 王磊 makes 2, and her
    // withdrawal brings it back to 1. The reply is counted apart and runs 1, 2, 1.
    const Like likes[] = {
        {kLi, 0, true, 1},           {kLi, 0, true, 1},          {kWang, 0, true, 2},
        {kLi, 0, false, 1},          {kZhang, replyid, true, 1}, {kWang, replyid, true, 2},
        {kZhang, replyid, false, 1},
    };
    for (const Like& l : likes) {
        const Json::Value answer = ask("work.like", l.uid, likeOf(task, l.replyid, l.like));
        ASSERT_EQ(0, codeOf(answer));
        EXPECT_EQ(l.count, answer["rawdata"]["like_num"].asInt())
            << l.uid << " " << l.replyid << " " << l.like;
        EXPECT_EQ(l.like ? 1 : 0, answer["rawdata"]["like"].asInt());
        EXPECT_EQ(l.replyid, answer["rawdata"]["replyid"].asInt64());
        EXPECT_GT(answer["rawdata"]["mtime"].asInt64(), 0);
    }
    // The reply's like rows reach the pull of a client that holds it.
    std::map<std::pair<int, int64_t>, int64_t> rows; // (attrid, slaveid) -> value
    // Asked with the reply's own id and ctime, so it comes back only because the likes changed it
    // since.
    const Json::Value held = pull(kLi, task, replyid, lis["rawdata"]["ctime"].asInt64());
    ASSERT_EQ(1u, held.size());
    for (const Json::Value& a : held[0]["attributes"])
        if (a["attrid"].asInt() == 205 || a["attrid"].asInt() == 206)
            rows[{a["attrid"].asInt(), a["slaveid"].asInt64()}] = a["value"].asInt64();
    // Row 205 holds the count, here 1. Each user has a row 206 of his own: 0 while he likes the
    // reply, -1 once he took it back. The withdrawn row stays, so that clients holding the old one
    // learn of the change.
    EXPECT_EQ(
        (std::map<std::pair<int, int64_t>, int64_t>{{{205, 0}, 1}, {{206, kZhang}, -1}, {{206, kWang}, 0}}),
        rows);

    // 李娜 hides the task: her clients are no longer given it, the others are;
    // her pulls carry the mark. Shown again, it comes back.
    const Json::Value hidden = ask("work.hide", kLi, idOf(task));
    ASSERT_EQ(0, codeOf(hidden));
    const Json::Value& mark = hidden["rawdata"]["hide_attr"];
    // The mark belongs to 李娜, in both cateid and masterid, and points at the task in slaveid. Its
    // value 0 means hidden, and -1 shown again.
    EXPECT_EQ(
        (std::vector<int64_t>{301, kLi, kLi, task, 0}),
        (std::vector<int64_t>{mark["attrid"].asInt(), mark["cateid"].asInt64(), mark["masterid"].asInt64(),
                              mark["slaveid"].asInt64(), mark["value"].asInt64()}));
    EXPECT_FALSE(isGiven(kLi, kTask, task));
    EXPECT_TRUE(isGiven(kWang, kTask, task));
    int marks = 0;
    const Json::Value page = workPull(kLi, kTask);
    for (const Json::Value& a : page["personal_attrs"])
        marks += a["attrid"].asInt() == 301 && a["slaveid"].asInt64() == task && a["value"].asInt64() == 0;
    // Exactly one mark: the pull no longer gives her the task, but it must still say that it is
    // hidden.
    EXPECT_EQ(1, marks);
    Json::Value show = idOf(task);
    show["hide"] = 0;
    EXPECT_EQ(-1, ask("work.hide", kLi, show)["rawdata"]["hide_attr"]["value"].asInt64());
    EXPECT_TRUE(isGiven(kLi, kTask, task));
}

// The read detail lists the members who reported the work read, never its
// creator; the room count the users with an open tunnel in its room.
TEST_F(DevWorkServiceTest, theReadDetailListsTheMembersWhoReadTheWork)
{
    const int64_t task = postTask("联调问题清单", {kLi, kWang, kLiu});
    // 张伟 reports too, though he must not be listed as the creator, and 李娜 reports twice but may
    // appear only once. 王磊 has not read the task yet.
    for (uint32_t reader : {kZhang, kLi, kLiu, kLi}) {
        Json::Value rawdata = idOf(task);
        rawdata["replyid"] = 0;
        ASSERT_EQ(0, codeOf(ask("reply.read", reader, rawdata)));
    }
    // The creator and a member who hasn't read the task himself get the same list.
    for (uint32_t asking : {kZhang, kWang}) {
        const Json::Value answer = ask("work.read_detail", asking, idOf(task));
        ASSERT_EQ(0, codeOf(answer));
        std::vector<int64_t> readers;
        for (const Json::Value& a : answer["rawdata"]["attributes"]) {
            readers.push_back(a["masterid"].asInt64());
            EXPECT_EQ(task, a["slaveid"].asInt64());
            EXPECT_GT(a["mtime"].asInt64(), 0);
        }
        EXPECT_EQ((std::vector<int64_t>{kLi, kLiu}), readers) << asking;
    }
    // 王磊 is taken off the task: his read no longer counts, and it is no longer his to ask about.
    Json::Value rawdata = idOf(task);
    // Done before he is taken off. If his read still counted, the next check would find 3 readers
    // and not 2.
    ASSERT_EQ(0, codeOf(ask("reply.read", kWang, rawdata)));
    ASSERT_EQ(0, codeOf(ask("work.set_member", kZhang, membersOf(task, {kWang}, {}))));
    EXPECT_EQ(2u, ask("work.read_detail", kZhang, idOf(task))["rawdata"]["attributes"].size());
    EXPECT_EQ(-14006, codeOf(ask("work.read_detail", kWang, idOf(task))));
}

// A post to a group reaches the people of the group (and of its subgroups
// when recursive) but those excluded; the daily logs of a user are those of
// the user's the caller was sent.
TEST_F(DevWorkServiceTest, groupPostsReachTheGroupsPeopleAndUserLogsOnlyWhatTheCallerWasSent)
{
    constexpr uint32_t kCao = 10032;  // 研发中心 itself
    constexpr uint32_t kWu = 10010;   // 客户端组, under 研发中心
    constexpr uint32_t kZhao = 10007; // 平台组, under 研发中心
    // Posts a work addressed to a group instead of to single members, so the multi rows stay
    // empty. The excluded uids are left out of the request when there are none.
    const auto postToGroup = [&](uint32_t uid, int kind, uint32_t group, bool recursive,
                                 const std::vector<uint32_t>& excluded) {
        Json::Value rawdata(Json::objectValue);
        rawdata["type"] = kind;
        rawdata["attributes"]["unique"].append(Attribute(101, 0, 0, "通知"));
        rawdata["attributes"]["multi"] = Json::Value(Json::arrayValue);
        rawdata["attributes"]["custom_unique"] = Json::Value(Json::arrayValue);
        rawdata["diffusion2group"]["grpid"] = group;
        rawdata["diffusion2group"]["member_role"] = 1;
        rawdata["diffusion2group"]["recursive"] = recursive;
        for (uint32_t excludedUid : excluded)
            rawdata["diffusion2group"]["exclude_uids"].append(excludedUid);
        const Json::Value answer = ask("work.post", uid, rawdata);
        EXPECT_EQ(0, codeOf(answer));
        return answer["rawdata"]["workid"].asInt64();
    };
    // Both posts go to group 1002 and differ in whether its subgroups are included. 赵's exclusion
    // is set on the recursive one, which would otherwise reach him.
    const int64_t deep = postToGroup(kLi, kKnowledge, 1002, true, {kZhao});
    const int64_t flat = postToGroup(kLi, kKnowledge, 1002, false, {});
    struct Case {
        uint32_t uid;
        bool seesDeep;
        bool seesFlat;
    };
    // 王磊 and kWu sit in subgroups, so they see the recursive post and not the flat one. kZhao sees
    // neither: he is excluded from the first, and the second doesn't go down to his group. 刘洋 is
    // outside the group and its subgroups.
    const Case cases[] = {
        {kLi, true, true},  {kZhang, true, true},  {kCao, true, true},   {kWang, true, false},
        {kWu, true, false}, {kZhao, false, false}, {kLiu, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.seesDeep, isGiven(c.uid, kKnowledge, deep)) << c.uid;
        EXPECT_EQ(c.seesFlat, isGiven(c.uid, kKnowledge, flat)) << c.uid;
    }

    // 王磊's seeded daily log went to everyone, his new one to 客户端组 alone.
    const int64_t team = postToGroup(kWang, kDailyLog, 1022, false, {});
    // Asks for 王磊's logs on behalf of the given user: the uid in the raw data is the owner of the
    // logs, the passport is the caller's.
    const auto logsOfWang = [&](uint32_t uid) {
        Json::Value rawdata(Json::objectValue);
        rawdata["uid"] = kWang;
        const Json::Value answer = ask("work.user_logs", uid, rawdata);
        EXPECT_EQ(0, codeOf(answer));
        std::vector<int64_t> ids;
        for (const Json::Value& w : answer["rawdata"]["works"]) {
            EXPECT_EQ(kDailyLog, w["type"].asInt());
            ids.push_back(w["workid"].asInt64());
        }
        return ids;
    };
    // The order is part of the check: the new log comes before the seeded 9005. 张伟 isn't in the
    // group that the new one went to, so he gets the seeded one alone.
    EXPECT_EQ((std::vector<int64_t>{team, 9005}), logsOfWang(kWu));
    EXPECT_EQ((std::vector<int64_t>{9005}), logsOfWang(kZhang));
}

// A reply's author sets its custom attributes; a client that holds the reply
// finds them at its next pull. Room counts are given only for works the user
// was sent.
TEST_F(DevWorkServiceTest, anUpdatedReplyReachesThePullAndRoomCountsOnlyTheUsersWorks)
{
    const int64_t shared = postTask("联调问题清单", {kLi});
    const int64_t own = postTask("个人备忘", {});
    const Json::Value lis = ask("work.reply", kLi, replyRawdata(shared, "第三条已经修复"));
    const int64_t replyid = lis["rawdata"]["replyid"].asInt64();
    const int64_t ctime = lis["rawdata"]["ctime"].asInt64();
    Json::Value flag(Json::objectValue);
    flag["workid"] = Json::Int64(shared);
    flag["replyid"] = Json::Int64(replyid);
    // The update carries just the collection that it changes, not all three as updateOf() sends
    // them.
    flag["attributes"]["custom_unique"].append(Attribute(2001, 0, 1, "重要"));
    const int before = noticesTo(kZhang);
    const Json::Value answer = ask("reply.update", kLi, flag);
    ASSERT_EQ(0, codeOf(answer));
    EXPECT_EQ(replyid, answer["rawdata"]["replyid"].asInt64());
    // The new time has to be later than ctime. The pull below asks for changes after ctime, and
    // with an equal time the update could go unseen.
    EXPECT_GT(answer["rawdata"]["mtime"].asInt64(), ctime);
    EXPECT_EQ(before + 1, noticesTo(kZhang));
    const Json::Value held = pull(kZhang, shared, replyid, ctime);
    ASSERT_EQ(1u, held.size());
    std::vector<std::pair<int, std::string>> custom;
    for (const Json::Value& a : held[0]["attributes"])
        if (a["attrid"].asInt() == 2001)
            custom.emplace_back(a["value"].asInt(), a["strval"].asString());
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "重要"}}), custom);

    Json::Value rooms(Json::objectValue);
    // One work she was not sent, one that she was and one that doesn't exist. The request succeeds
    // as a whole and just leaves out the two that aren't hers, so the answer doesn't tell her
    // which of them exists.
    for (int64_t workid : {own, shared, int64_t(999999)})
        rooms["workids"].append(Json::Int64(workid));
    const Json::Value counts = ask("work.chatroom_online_count", kLi, rooms);
    ASSERT_EQ(0, codeOf(counts));
    const Json::Value& list = counts["rawdata"]["online_count"];
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(shared, list[0]["workid"].asInt64());
    // No test client opened a tunnel to the chat server here, so the room is listed with 0 and not
    // dropped.
    EXPECT_EQ(0, list[0]["count"].asInt());
}

} // namespace

} // namespace
} // namespace dev_work_service_test
