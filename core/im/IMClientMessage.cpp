#include "core/base/LogWriter.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/IMClient_p.h"
#include "core/im/IMDataFactory.h"
#include "core/im/IMDomain.h"
#include "core/im/IMSysRecords.h"
#include "core/im/StanzaText.h"
#include "core/xmpp/XmppConn.h"

#include <memory>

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
    if (record->ParseStanza(stanza)) {
        PushRecvData(record.release());
        return;
    }
    LogWriter::WriteError("Parse message failed: " + record->id);
    SendMessageAck(record.get());
}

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
    if (!id.empty() && TakePendingRequest(id, request)) {
        request.data->errorCode = code;
        request.data->errorText = description;
        PushRequestResult(request.data.release());
        return;
    }
    if (code != 402)
        return;
    // A logout push is taken only from the service itself.
    std::string from = stanza->AttributeText("from");
    if (!from.empty() && !IMDomain::IsServiceSender(from)) {
        LogWriter::WriteError("Push from an unexpected sender dropped, from: " + from + ", id: " + id);
        return;
    }
    LogWriter::WriteInfor("Password changed, reset auto reconnect.");
    m_impl->autoReconnect = false;
    Disconnect();
    PushRecvData(new IMConnectData(402, description, false));
}
