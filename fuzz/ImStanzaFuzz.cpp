// The IM session's reading of received stanzas under arbitrary bytes: the
// bytes go through the XMPP stream parser; every <message> goes where the
// session hands it (ParseMessage: the record of its kind, read and queued),
// every <iq> is read as the answer of each kind of request, and the messages
// an offline answer carries are read as the offline batch reads them.

#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMStanzaContext.h"
#include "core/im/IMStateRecords.h"
#include "core/im/IMSysRecords.h"
#include "core/im/IMUserRecords.h"
#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppStanza.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const char kHeader[] =
    "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";

template <class T> std::unique_ptr<IMData> make()
{
    return std::make_unique<T>();
}

// Every record that is sent as a request and reads the answer.
std::unique_ptr<IMData> (*const kRequests[])() = {
    make<IMAuthData>,           make<IMOfflineListData>,       make<IMOfflineDetailData>,
    make<IMOfflineUpdateData>,  make<IMRoomListData>,          make<IMRoomDetailData>,
    make<IMRoomUpdateData>,     make<IMRoomAddData>,           make<IMRoomRemoveData>,
    make<IMRoomMemberListData>, make<IMRoomMemberAddData>,     make<IMRoomMemberRemoveData>,
    make<IMRoomAlertDetailData>, make<IMRoomAlertUpdateData>,  make<IMGrpReadList>,
    make<IMGetUserStatusData>,  make<IMGetUserInfoData>,       make<IMSetUserInfoData>,
    make<IMGetUserInfoBatData>, make<IMRosterListData>,        make<IMRosterAddData>,
    make<IMRosterAddAnswerData>, make<IMRosterRemoveData>,     make<IMRosterPendingRemoveData>,
};

void readOffline(const IMData::offline_t& batch)
{
    for (const auto& message : batch.messages)
        IMClient::Instance()->ParseMessage(message.get());
}

void readAnswer(CppStanza& iq)
{
    for (auto request : kRequests) {
        std::unique_ptr<IMData> record = request();
        if (!record->ParseStanza(&iq))
            continue;
        if (auto* list = dynamic_cast<IMOfflineListData*>(record.get())) {
            for (const auto& batch : list->conversations)
                readOffline(batch);
        } else if (auto* detail = dynamic_cast<IMOfflineDetailData*>(record.get())) {
            readOffline(detail->answer);
        }
    }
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
    XmppParser* parser = XmppParser_New(ctx, nullptr, nullptr, onStanza, nullptr);
    XmppParser_SetLimits(parser, 0, 1u << 16);
    if (XmppParser_Feed(parser, kHeader, std::strlen(kHeader)))
        XmppParser_Feed(parser, reinterpret_cast<const char*>(data), size);
    XmppParser_Free(parser);
    session->Shutdown();
    session->Join();
    IMClient::Delete();
    XmppCtx_Destroy(ctx);
    return 0;
}
