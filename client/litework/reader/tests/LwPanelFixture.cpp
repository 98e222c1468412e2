/*
 * Gives the reply panel tests a signed-in account and a work server whose answers are fixed in
 * advance. The answers have to be installed before the sign-in, since the login itself pulls the
 * works; signInWithWorks keeps that order and then waits until the works are stored. Replies come
 * from the ServerReplies the test fills, read under its lock at each pull, so a test can add some
 * later. What the panels send is read back from the requests the server recorded, and
 * replyAttribute and replyContent take those bodies apart.
 */
#include "client/litework/reader/tests/LwPanelFixture.h"

#include "client/app/User.h"
#include "core/base/JsonText.h"
#include "testing/TestTime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace lwpanel {

namespace {

// Attribute ids: title, content, member (value: role), audience, task state;
// a reply's content and author.
const int kTitle = 101;
const int kContent = 102;
const int kMember = 104;
const int kOrganisation = 114;
const int kTaskState = 2100;
const int kTaskTime = 2101;
const int kReplyContent = 201;
const int kReplyAuthor = 203;
const int kCreatorRole = 0;
const int kTaskMemberRole = 3;
// Being nonzero, it passes through work() unchanged as the user's member value.
const int kRemovedRole = -1;
const int64_t kTime = 1714960800000LL; // 2024-05-06 02:00 UTC

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The id goes into both cateid and masterid, so an attribute of a reply carries the reply id in
// both. A person's id goes in slaveid and a role or state in value.
Json::Value attribute(int64_t master, int attrid, int64_t slaveid, int64_t value, const std::string& text)
{
    Json::Value a(Json::objectValue);
    a["cateid"] = Json::Int64(master);
    a["attrid"] = attrid;
    a["masterid"] = Json::Int64(master);
    a["slaveid"] = Json::Int64(slaveid);
    a["value"] = Json::Int64(value);
    a["strval"] = text;
    a["ctime"] = Json::Int64(kTime);
    a["mtime"] = Json::Int64(kTime);
    return a;
}

// A myRole of 0 asks for the usual role of the type, so kMe cannot be made a creator here. The
// state is sent for tasks (type 1) only.
Json::Value work(int type, int64_t workid, const std::string& title, int myRole, int state)
{
    Json::Value content(Json::objectValue);
    content["version"] = "1.0.0";
    content["from"] = "pc";
    content["summary"] = title;
    content["html"] = "<p>" + title + "，周五前完成。</p>";
    Json::Value item(Json::objectValue);
    item["type"] = type;
    item["workid"] = Json::Int64(workid);
    item["status"] = 0;
    item["ctime"] = Json::Int64(kTime);
    item["mtime"] = Json::Int64(kTime);
    Json::Value& attributes = item["attributes"] = Json::Value(Json::arrayValue);
    attributes.append(attribute(workid, kTitle, 0, 0, title));
    attributes.append(attribute(workid, kContent, 0, 0, compact(content)));
    attributes.append(attribute(workid, kMember, kLiNa, kCreatorRole, "李娜"));
    const int role = type == 1 ? kTaskMemberRole : 1;
    // With myRole 0 the user gets role 3 in a task and 1 in other types; with kRemovedRole the
    // value stays -1.
    attributes.append(attribute(workid, kMember, kMe, myRole == 0 ? role : myRole, "张伟"));
    attributes.append(attribute(workid, kMember, kWangLei, role, "王磊"));
    if (type == 1) {
        attributes.append(attribute(workid, kTaskState, 0, state, ""));
        // Ten days are 864000000 ms, which makes the due time 1715824800000. It is sent as a
        // string, while advance_time is a number.
        const int64_t due = kTime + 10LL * 24 * 3600 * 1000;
        attributes.append(attribute(workid, kTaskTime, 0, 0,
                                    R"({"advance_time":0,"expires":")" + std::to_string(due) + R"("})"));
    } else if (type == 0) {
        // Daily logs go to the chosen people only.
        attributes.append(attribute(workid, kOrganisation, 0, 0, ""));
    }
    return item;
}

std::string ok(const Json::Value& rawdata)
{
    Json::Value reply(Json::objectValue);
    reply["result"]["code"] = 0;
    reply["rawdata"] = rawdata;
    return compact(reply);
}

} // namespace

Json::Value parseJson(const std::string& text)
{
    Json::Value root;
    JsonText::Parse(text, root);
    return root;
}

// Replies are spaced a minute apart by their id: replyid 5 is stamped 300000 ms after kTime, so a
// higher id is also the later reply.
Json::Value serverReply(int64_t workid, int64_t replyid, uint32_t author, const std::string& html)
{
    Json::Value content(Json::objectValue);
    content["version"] = "1.0.0";
    content["from"] = "pc";
    content["html"] = html;
    Json::Value r(Json::objectValue);
    r["workid"] = Json::Int64(workid);
    r["replyid"] = Json::Int64(replyid);
    r["status"] = 0;
    r["ctime"] = Json::Int64(kTime + replyid * 60000);
    r["mtime"] = Json::Int64(kTime + replyid * 60000);
    r["attributes"] = Json::Value(Json::arrayValue);
    r["attributes"].append(attribute(replyid, kReplyContent, 0, 0, compact(content)));
    r["attributes"].append(attribute(replyid, kReplyAuthor, author, 0, ""));
    return r;
}

// The reply.pull responder holds replies by reference, so the ServerReplies must outlive the last
// pull the client can make.
void scriptWorkServer(ovtest::FakeWorkServer& server, ServerReplies& replies)
{
    server.setResponder("work.pull", [](const ovtest::FakeWorkServer::Request& request) {
        const Json::Value rawdata = parseJson(request.body)["rawdata"];
        Json::Value out(Json::objectValue);
        out["works"] = Json::Value(Json::arrayValue);
        out["changed_works"] = Json::Value(Json::arrayValue);
        out["personal_attrs"] = Json::Value(Json::arrayValue);
        // Only a pull that names no highest work id gets works; others are answered with three
        // empty lists.
        if (rawdata["max_workid"].asInt64() != 0)
            return ok(out);
        for (const Json::Value& kind : rawdata["work_types"]) {
            if (kind.asInt() == 1) {
                out["works"].append(work(1, kLeftTask, "整理客户名单", kRemovedRole, 0));
                out["works"].append(work(1, kClosedTask, "上线前检查", 0, 1));
                out["works"].append(work(1, kOpenTask, "准备季度评审材料", 0, 0));
            } else if (kind.asInt() == 0) {
                out["works"].append(work(0, kKnowledge, "报销流程说明", 0, 0));
            } else if (kind.asInt() == 2) {
                out["works"].append(work(2, kDailyLog, "今日工作小结", kRemovedRole, 0));
            }
        }
        return ok(out);
    });
    server.setResponder("reply.pull", [&replies](const ovtest::FakeWorkServer::Request& request) {
        const Json::Value rawdata = parseJson(request.body)["rawdata"];
        Json::Value out(Json::objectValue);
        out["replys"] = Json::Value(Json::arrayValue);
        std::lock_guard<std::mutex> guard(replies.lock);
        // Newer replies than those held; earlier pages have nothing more.
        const int64_t newest = rawdata["max_replyid"].asInt64();
        if (rawdata["pull_type"].asInt() == 0) {
            // operator[] adds an empty entry for a work without replies, so this lookup can write
            // to the map and needs the lock for that too. If the client holds replies up to 2 and
            // the server has 1, 2 and 3, only 3 is sent.
            for (const Json::Value& r : replies.byWork[rawdata["workid"].asInt64()])
                if (r["replyid"].asInt64() > newest)
                    out["replys"].append(r);
        }
        return ok(out);
    });
    server.setReply("work.reply", ok(Json::Value(Json::objectValue)));
    server.setReply("reply.read", ok(Json::Value(Json::objectValue)));
}

std::vector<Json::Value> postedReplies(const ovtest::FakeWorkServer& server)
{
    std::vector<Json::Value> out;
    for (const auto& request : server.requests()) {
        if (request.action == "work.reply")
            out.push_back(parseJson(request.body)["rawdata"]);
    }
    return out;
}

Json::Value replyAttribute(const Json::Value& body, int attrid)
{
    // A body without attributes yields a null value, and looping over null runs zero times, so the
    // caller gets null back.
    for (const Json::Value& entry : body["attributes"]["unique"]) {
        if (entry["attrid"].asInt() == attrid)
            return entry;
    }
    return Json::Value();
}

Json::Value replyContent(const Json::Value& body)
{
    return parseJson(replyAttribute(body, kReplyContent)["strval"].asString());
}

bool signInWithWorks(ovtest::SignedInClient& session, ovtest::ChatAccount& account, ServerReplies& replies)
{
    scriptWorkServer(session.work(), replies);
    if (!atttest::signedIn(session, account, "13600006100", kMe, "张伟"))
        return false;
    account.addUsers({{kLiNa, "李娜"}, {kWangLei, "王磊"}});
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    // A work that is not stored yet leaves its title empty. The two works are of different kinds,
    // which may be pulled separately, so both are waited for.
    return waitFor([lw] {
        LWCORE::LW_ARTICLE_DATA task;
        lw->GetLiteWorkData(kOpenTask, 1, task);
        LWCORE::LW_ARTICLE_DATA log;
        lw->GetLiteWorkData(kDailyLog, 2, log);
        return !task.title.empty() && !log.title.empty();
    });
}

bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(ovtest::scaled(60000));
    // The condition is tested before the deadline, so one that already holds returns true at once
    // and one met in the last round of events still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString pictureFile(ovtest::TempDir& dir, const std::string& name, const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QString::fromStdString(dir.file(name));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

std::vector<int> uploadStates(const LwAttachmentWnd& strip)
{
    std::vector<int> states;
    for (const LwAttachItem& item : strip.items())
        states.push_back(item.uploadState);
    return states;
}

} // namespace lwpanel
