#include "testing/devserver/DevWork.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevStanza.h"
#include "testing/net/FakeWorkServer.h"

#include <algorithm>
#include <set>

namespace devserver {

namespace {

const int kPassportRefused = -14001;
// Attribute ids of a work: title, content document, member (value 0: the
// creator), audience organisation.
const int kTitle = 101;
const int kContent = 102;
const int kMember = 104;
const int kOrganisation = 114;
// A task's due time and reminder advance (days): {"expires":"<ms>","advance_time":"<n>"}.
const int kTaskSchedule = 2101;
const int kTaskKind = 1;
const int64_t kTaskDaysMs = 3 * 24 * 3600 * 1000LL;

Json::Value result(int code)
{
    Json::Value reply(Json::objectValue);
    reply["result"]["code"] = code;
    reply["result"]["msg"] = code == 0 ? "" : "refused";
    return reply;
}

Json::Value attribute(int64_t workid, int attrid, int64_t slaveid, int64_t value, const std::string& strval,
                      int64_t time)
{
    Json::Value a(Json::objectValue);
    a["cateid"] = Json::Int64(workid);
    a["attrid"] = attrid;
    a["masterid"] = Json::Int64(workid);
    a["slaveid"] = Json::Int64(slaveid);
    a["value"] = Json::Int64(value);
    a["strval"] = strval;
    a["ctime"] = Json::Int64(time);
    a["mtime"] = Json::Int64(time);
    return a;
}

} // namespace

DevWork::DevWork(ovtest::FakeWorkServer& server, const DevDirectory& users, const Seed& seed, bool seedWorks)
    : m_users(users), m_seed(seed), m_startMs(NowMs())
{
    if (!seedWorks) {
        m_seed.works.clear();
        m_seed.logTemplates.clear();
    }
    for (const char* action : {"work.log_templates", "work.pull", "reply.pull", "work.user_logs"}) {
        const std::string name = action;
        server.setResponder(name, [this, name](const ovtest::FakeWorkServer::Request& request) {
            Json::Value envelope;
            if (!ParseJson(request.body, envelope) || !envelope.isObject())
                return Compact(result(-1));
            return answer(name, envelope);
        });
    }
}

std::string DevWork::answer(const std::string& action, const Json::Value& envelope) const
{
    const Json::Value& passport = envelope["passport"];
    const uint32_t uid = passport["uid"].isIntegral() ? passport["uid"].asUInt() : 0;
    const std::string token = passport["token"].isString() ? passport["token"].asString() : "";
    if (!m_users.tokenValid(uid, token)) {
        Log("work request refused, unknown passport: " + action);
        return Compact(result(kPassportRefused));
    }
    Json::Value reply = result(0);
    if (action == "work.log_templates")
        reply["rawdata"]["templates"] = templates();
    else if (action == "work.pull")
        reply["rawdata"] = pull(envelope["rawdata"]);
    else
        reply["rawdata"] = Json::Value(Json::objectValue);
    return Compact(reply);
}

Json::Value DevWork::templates() const
{
    Json::Value list(Json::arrayValue);
    for (const SeedLogTemplate& t : m_seed.logTemplates) {
        Json::Value item(Json::objectValue);
        item["name"] = t.name;
        item["icon"] = t.icon;
        item["version"] = t.version;
        item["layout"] = Json::Value(Json::arrayValue);
        int index = 0;
        for (const auto& section : t.sections) {
            Json::Value part(Json::objectValue);
            part["index"] = index++;
            part["size"] = section.second;
            part["summary"] = section.first;
            item["layout"].append(part);
        }
        list.append(item);
    }
    return list;
}

// The newest works of the asked kinds above the client's highest id, at most
// "limit" of them.
Json::Value DevWork::pull(const Json::Value& rawdata) const
{
    std::set<int> kinds;
    for (const Json::Value& kind : rawdata["work_types"]) {
        if (kind.isIntegral())
            kinds.insert(kind.asInt());
    }
    const int64_t above = rawdata["max_workid"].isIntegral() ? rawdata["max_workid"].asInt64() : 0;
    const int limit = rawdata["limit"].isIntegral() ? std::max(1, rawdata["limit"].asInt()) : 10;
    std::vector<size_t> picked;
    for (size_t i = 0; i < m_seed.works.size(); ++i) {
        const SeedWork& w = m_seed.works[i];
        if (kinds.count(w.kind) && w.workid > above)
            picked.push_back(i);
    }
    std::sort(picked.begin(), picked.end(),
              [this](size_t a, size_t b) { return m_seed.works[a].workid > m_seed.works[b].workid; });
    if (picked.size() > static_cast<size_t>(limit))
        picked.resize(static_cast<size_t>(limit));
    Json::Value out(Json::objectValue);
    out["works"] = Json::Value(Json::arrayValue);
    for (size_t i : picked)
        out["works"].append(work(i));
    out["changed_works"] = Json::Value(Json::arrayValue);
    out["personal_attrs"] = Json::Value(Json::arrayValue);
    return out;
}

Json::Value DevWork::work(size_t index) const
{
    const SeedWork& w = m_seed.works[index];
    const int64_t time = static_cast<int64_t>(m_startMs) - int64_t(w.minutesAgo) * 60000;
    Json::Value content(Json::objectValue);
    content["version"] = "1.0.0";
    content["from"] = "pc";
    content["summary"] = w.summary;
    content["html"] = w.html;
    Json::Value item(Json::objectValue);
    item["type"] = w.kind;
    item["workid"] = Json::Int64(w.workid);
    item["status"] = 0;
    item["ctime"] = Json::Int64(time);
    item["mtime"] = Json::Int64(time);
    Json::Value& attributes = item["attributes"] = Json::Value(Json::arrayValue);
    attributes.append(attribute(w.workid, kTitle, 0, 0, w.title, time));
    attributes.append(attribute(w.workid, kContent, 0, 0, Compact(content), time));
    attributes.append(attribute(w.workid, kMember, w.creator, 0, m_users.nameOf(w.creator), time));
    attributes.append(attribute(w.workid, kOrganisation, 0, m_seed.orgid, "", time));
    if (w.kind == kTaskKind) {
        // Due three days after it was made.
        Json::Value schedule(Json::objectValue);
        schedule["expires"] = std::to_string(time + kTaskDaysMs);
        schedule["advance_time"] = "1";
        attributes.append(attribute(w.workid, kTaskSchedule, 0, 0, Compact(schedule), time));
    }
    return item;
}

} // namespace devserver
