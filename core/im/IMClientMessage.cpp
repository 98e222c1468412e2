/*
 * Sorts incoming message stanzas onto three paths: acks from the service complete a pending
 * request, errors fail one or end the session, and the rest become records for PushRecvData.
 * on_message lets a stanza in only while the connection is up, and ParseMessage picks the path
 * from its type and sender. The record kept with a pending request is itself returned as the
 * result, with the outcome written into it.
 */
#include "core/base/LogWriter.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/IMClient_p.h"
#include "core/im/IMDataFactory.h"
#include "core/im/IMDomain.h"
#include "core/im/IMSysRecords.h"
#include "core/im/StanzaText.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppStanza.h"

#include <cstring>
#include <memory>

namespace {

const char kStanzaErrors[] = "urn:ietf:params:xml:ns:xmpp-stanzas";

// The codes that the defined conditions of a stanza error had before the
// conditions replaced them; 500 for a condition without one, or none.
int conditionCode(const std::string& condition)
{
    // Several conditions share a code, such as bad-request, jid-malformed and unexpected-request
    // at 400, so a code cannot be mapped back to its condition.
    static const struct {
        const char* condition;
        int code;
    } codes[] = {
        {"bad-request", 400},
        {"conflict", 409},
        {"feature-not-implemented", 501},
        {"forbidden", 403},
        {"gone", 302},
        {"internal-server-error", 500},
        {"item-not-found", 404},
        {"jid-malformed", 400},
        {"not-acceptable", 406},
        {"not-allowed", 405},
        {"not-authorized", 401},
        {"payment-required", 402},
        {"recipient-unavailable", 404},
        {"redirect", 302},
        {"registration-required", 407},
        {"remote-server-not-found", 404},
        {"remote-server-timeout", 504},
        {"resource-constraint", 500},
        {"service-unavailable", 503},
        {"subscription-required", 407},
        {"undefined-condition", 500},
        {"unexpected-request", 400},
    };
    for (const auto& entry : codes) {
        if (condition == entry.condition)
            return entry.code;
    }
    return 500;
}

// The defined condition of a stanza error and its text, from the children of
// its error element in the stanza errors' namespace.
void readCondition(const CppStanza& error, std::string& condition, std::string& text)
{
    for (XmppStanza* child = XmppStanza_GetChildren(error.Node()); child; child = XmppStanza_GetNext(child)) {
        const char* ns = XmppStanza_GetNs(child);
        const char* name = XmppStanza_GetName(child);
        // Namespace and name are tested for null before strcmp, which needs real strings. Elements
        // of other namespaces are passed over, so they never count as the condition.
        if (!XmppStanza_IsTag(child) || !ns || !name || std::strcmp(ns, kStanzaErrors) != 0)
            continue;
        if (std::strcmp(name, "text") == 0)
            text = CppStanza(error.Context(), child).GetText();
        else if (condition.empty())
            condition = name;
    }
}

} // namespace

int IMClient::on_message(XmppStanza* stanza)
{
    ConnRef conn(m_impl->AcquireConn());
    if (!conn || XmppConn_GetState(conn.get()) == 0)
        return 1;
    CppStanza message(m_impl->ctx, stanza);
    ParseMessage(&message);
    return 1;
}

void IMClient::ParseMessage(CppStanza* stanza)
{
    std::string type = stanza->AttributeText("type");
    std::string from = stanza->AttributeText("from");
    // An ack from any other sender completes no request; it goes on to the record factory below.
    if (type == "ack" && from == IMDomain::Service()) {
        MatchQueryResult(stanza);
        return;
    }
    if (type == "error") {
        HandleErrorResult(stanza);
        return;
    }
    std::unique_ptr<IMData> record(CreateIMDataFromMessage(stanza));
    if (!record) {
        const char* id = stanza->GetId();
        LogWriter::WriteError(id ? std::string("Invalid type message: ") + id
                                 : std::string("Invalid type message, id is null."));
        return;
    }
    // On success the ownership of the record is handed on. On failure it stays here, goes to
    // SendMessageAck with whatever fields were read, and is freed on return.
    if (record->ParseStanza(stanza)) {
        PushRecvData(record.release());
        return;
    }
    LogWriter::WriteError("Parse message failed: " + record->id);
    SendMessageAck(record.get());
}

// Only the id is read from the reply: it finds the request, whose own record becomes the result.
// An empty id is refused before the lookup.
void IMClient::MatchQueryResult(CppStanza* stanza)
{
    std::string id = stanza->AttributeText("id");
    PendingRequest request;
    if (id.empty() || !TakePendingRequest(id, request)) {
        LogWriter::WriteError("No query request matched, id: " + id);
        return;
    }
    request.data->type = "ack";
    PushRequestResult(request.data.release());
}

void IMClient::HandleErrorResult(CppStanza* stanza)
{
    std::string id = stanza->AttributeText("id");
    auto error = stanza->GetChild("error");
    if (!error) {
        LogWriter::WriteError("Invalid Message, type is error without error infor, id: " + id);
        return;
    }
    int code = Str2Int(error->AttributeText("code"));
    std::string description = error->AttributeText("description");
    PendingRequest request;
    // Pending requests come first, so a 402 that answers one only fails that request and does not
    // reach the logout below.
    if (!id.empty() && TakePendingRequest(id, request)) {
        // A standard error names its condition instead of a code: the request
        // fails all the same, with the condition's code and its text.
        if (code == 0 || description.empty()) {
            // If the code reads as 0 and the description is empty, an item-not-found condition
            // gives 404 and its own name as the text, or the text element's content when there is
            // one. A code or description that did arrive is kept.
            std::string condition;
            std::string text;
            readCondition(*error, condition, text);
            if (code == 0)
                code = conditionCode(condition);
            if (description.empty())
                description = !text.empty() ? text : condition;
        }
        request.data->errorCode = code;
        request.data->errorText = description;
        PushRequestResult(request.data.release());
        return;
    }
    // Codes derived from a condition never get here, since that branch returns: a logout push
    // needs 402 in the code attribute itself.
    if (code != 402)
        return;
    // A logout push is taken only from the service itself.
    std::string from = stanza->AttributeText("from");
    if (!from.empty() && !IMDomain::IsServiceSender(from)) {
        LogWriter::WriteError("Push from an unexpected sender dropped, from: " + from + ", id: " + id);
        return;
    }
    LogWriter::WriteInfor("Password changed, reset auto reconnect.");
    // Cleared before the disconnect, because the keep-alive check reconnects a connection in state
    // 0 while this flag is set.
    m_impl->autoReconnect = false;
    Disconnect();
    PushRecvData(new IMConnectData(402, description, false));
}
