// The IM session's reading of received stanzas under arbitrary bytes: the
// bytes are masked for the log as the session masks what it receives, then go
// through the XMPP stream parser; every <message> goes where the
// session hands it (ParseMessage: the record of its kind, read and queued),
// every <iq> is read as the answer of each kind of request, and the messages
// an offline answer carries are read as the offline batch reads them.

#include "core/base/SecretMask.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/IMClientSettings.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMStanzaContext.h"
#include "core/im/IMStateRecords.h"
#include "core/im/IMSysRecords.h"
#include "core/im/IMUserRecords.h"
#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppStanza.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

const char kHeader[] =
    "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";

void readOffline(const IMData::offline_t& batch)
{
    for (const auto& message : batch.messages)
        IMClient::Instance()->ParseMessage(message.get());
}

// The answer read by a request of kind T, then what an offline answer carries.
template <class T> void readAs(CppStanza& iq)
{
    T record;
    if (!record.ParseStanza(&iq))
        return;
    if constexpr (std::is_same_v<T, IMOfflineListData>) {
        for (const auto& batch : record.conversations)
            readOffline(batch);
    } else if constexpr (std::is_same_v<T, IMOfflineDetailData>) {
        readOffline(record.answer);
    }
}

template <class... Requests> void readAll(CppStanza& iq)
{
    (readAs<Requests>(iq), ...);
}

// Every record that is sent as a request and reads the answer.
void readAnswer(CppStanza& iq)
{
    readAll<IMAuthData, IMOfflineListData, IMOfflineDetailData, IMOfflineUpdateData, IMRoomListData,
            IMRoomDetailData, IMRoomUpdateData, IMRoomAddData, IMRoomRemoveData, IMRoomMemberListData,
            IMRoomMemberAddData, IMRoomMemberRemoveData, IMRoomAlertDetailData, IMRoomAlertUpdateData,
            IMGrpReadList, IMGetUserStatusData, IMGetUserInfoData, IMSetUserInfoData, IMGetUserInfoBatData,
            IMRosterListData, IMRosterAddData, IMRosterAddAnswerData, IMRosterRemoveData,
            IMRosterPendingRemoveData>(iq);
}

void onStanza(XmppStanza* node, void*)
{
    CppStanza stanza(XmppStanza_GetContext(node), node);
    const char* name = stanza.GetName();
    if (name && std::strcmp(name, "message") == 0)
        IMClient::Instance()->ParseMessage(&stanza);
    else if (name && std::strcmp(name, "iq") == 0)
        readAnswer(stanza);
}

} // namespace

// One session per input, ended with it, so that what an input leaves behind is a leak.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IMClient* session = IMClient::Instance();
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    IMStanzaContext::Set(ctx, "10086@" XMPP_SERVICE_DOMAIN);
    const std::string received(reinterpret_cast<const char*>(data), size);
    char* logged = XmppConn_MaskLogText(ctx, received.c_str());
    MaskSecrets(logged ? logged : "");
    XmppCtx_Free(ctx, logged);
    XmppParser* parser = XmppParser_New(ctx, nullptr, nullptr, onStanza, nullptr);
    const IMClientSettings settings;
    XmppParser_SetLimits(parser, settings.maxStanzaDepth, settings.maxStanzaBytes);
    if (XmppParser_Feed(parser, kHeader, std::strlen(kHeader)))
        XmppParser_Feed(parser, received.data(), received.size());
    XmppParser_Free(parser);
    session->Shutdown();
    session->Join();
    IMClient::Delete();
    XmppCtx_Destroy(ctx);
    return 0;
}
