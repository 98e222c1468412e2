#pragma once

// A signed-in account whose work server hands out a few tasks at the
// login's pull (one open, one closed, one the user was taken off) and
// answers reply pulls and replies, recording what the reply panels post.
#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatTextEdit.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/litework/reader/LwAttachmentWnd.h"
#include "core/client/LwBusiness.h"
#include "core/litework/LwRecords.h"
#include "testing/TempDir.h"
#include "testing/chat/AttachmentTestKit.h"
#include "testing/chat/ChatAccount.h"
#include "testing/gui/SignedInClient.h"
#include "testing/net/FakeWorkServer.h"

#include <QImage>

#include <json/json.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lwpanel {

constexpr uint32_t kMe = 61001;
constexpr uint32_t kLiNa = 61002;
constexpr uint32_t kWangLei = 61003;
constexpr int64_t kOpenTask = 7001;
constexpr int64_t kClosedTask = 7002;
constexpr int64_t kLeftTask = 7003;
constexpr int64_t kKnowledge = 7004;
constexpr int64_t kDailyLog = 7005;

// Replies the server holds per work id, as reply.pull hands them out.
struct ServerReplies {
    std::mutex lock;
    std::map<int64_t, std::vector<Json::Value>> byWork;
};

Json::Value parseJson(const std::string& text);
// The work server's answers: the works of the login's pull and the replies.
void scriptWorkServer(ovtest::FakeWorkServer& server, ServerReplies& replies);
// A reply of that author with an HTML body, as the server sends it.
Json::Value serverReply(int64_t workid, int64_t replyid, uint32_t author, const std::string& html);
// The JSON bodies of the work.reply requests received so far.
std::vector<Json::Value> postedReplies(const ovtest::FakeWorkServer& server);
// An attribute of a posted reply (204: the answered user), null when absent.
Json::Value replyAttribute(const Json::Value& body, int attrid);
// The content document (attribute 201) of a posted reply.
Json::Value replyContent(const Json::Value& body);

// Once per suite: signs in, waits for the tasks to be stored.
bool signInWithWorks(ovtest::SignedInClient& session, ovtest::ChatAccount& account, ServerReplies& replies);

// Runs the event loop until the condition holds or a minute passed.
bool waitFor(const std::function<bool()>& done);
// A PNG picture file of that size.
QString pictureFile(ovtest::TempDir& dir, const std::string& name, const QSize& size, const QColor& colour);
// The strip's items by their upload states.
std::vector<int> uploadStates(const LwAttachmentWnd& strip);

} // namespace lwpanel
