#pragma once
// Direct transfers between signed-in clients over the SDK's tunnels to the
// address and relay servers on loopback: one client's side with what it sent
// through the IM session, a forged peer speaking the packets itself, and an
// offer passed on through a file to a side in another process.
#include "common/util/FsFileInfo.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileMngr.h"
#include "core/filetransfer/SdkP2PTunnels.h"
#include "core/filetransfer/tests/DirectTransferKit.h"
#include "core/filetransfer/tests/PeerProcess.h"
#include "core/filetransfer/tests/SignedInClient.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "testing/TestTime.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tunnelsides {

using namespace clienttest;
using directkit::readAll;
using directkit::writeAll;

inline const char* const kRoomOfA = "2002@orvan"; // A's chat with B
inline const char* const kRoomOfB = "2001@orvan"; // B's chat with A

inline std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4099);
    return bytes;
}

inline bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

inline bool isFolder(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a folder.
inline std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

inline int64_t mtimeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

// One signed-in client: its manager and what it sent through the IM session.
struct Side : directkit::SentStanzas {
    Side(const std::string& account, uint32_t uid, int stunPort,
         std::function<void(Side&, const OrvanEvent&)> onEvent)
    {
        client = std::make_unique<RecordingClient>(TestPaths());
        // Before the session starts, which raises events from its own threads.
        client->onEvent = [this, onEvent](const OrvanEvent& e) { onEvent(*this, e); };
        EXPECT_TRUE(signIn(*client, account, uid));
        files = client->FTMngr();
        files->setStunServer("127.0.0.1", static_cast<uint16_t>(stunPort));
        files->SetIMSender([this](IMData* data, int timeoutMs) {
            auto* ask = dynamic_cast<IMP2PFTAskData*>(data);
            auto* answer = dynamic_cast<IMP2PFTAnswerData*>(data);
            const IMP2PFTAskData offer = ask ? *ask : IMP2PFTAskData();
            const bool kept = recorder()(data, timeoutMs);
            // As the IM server passes them on, in order, when a test asks for it.
            if (kept && ask && onOffer)
                onOffer(offer);
            if (kept && answer && peer)
                peer->deliverAnswer(*answer);
            return kept;
        });
    }
    // The peer's answer reaches this side's messaging manager.
    void deliverAnswer(const IMP2PFTAnswerData& sent)
    {
        IMP2PFTAnswerData answer;
        answer.from = room;
        answer.messageId = sent.messageId;
        answer.transId = sent.transId;
        answer.errorType = sent.errorType;
        answer.accept = sent.accept;
        answer.sendRecv = sent.sendRecv;
        client->IMMngr()->HandleIMData(&answer);
    }
    MsgDB& db() { return client->DataModel()->GetMsgDB(); }
    // Offers the file at path in room as message msgId, and writes the offer
    // into offerFile for a side in another process: its transfer id, "" when
    // no offer went.
    std::string offerThroughFile(const std::string& room, const std::string& msgId, const std::string& path,
                                 const std::string& offerFile)
    {
        OHelper::fs::stcFileInfo info;
        if (!OHelper::fs::GetFileInfo(path, info))
            return std::string();
        storeMessage(room, msgId, files->sendOnlineP2PFile(new IMP2PFTAskData(), room, msgId, path, info));
        std::unique_ptr<IMP2PFTAskData> offer = nextOffer();
        if (!offer)
            return std::string();
        peerprocess::writeOffer(*offer, offerFile);
        return offer->transId;
    }
    // Accepts the offer in offerFile as message msgId in room, into target:
    // its transfer id, "" when there is no offer.
    std::string acceptFromFile(const std::string& room, const std::string& msgId,
                               const std::string& offerFile, const std::string& target)
    {
        std::unique_ptr<IMP2PFTAskData> offer = peerprocess::readOffer(offerFile);
        if (!offer)
            return std::string();
        const int rowId = files->P2PnotifyFileManager(offer.get(), msgId);
        storeMessage(room, msgId, rowId);
        files->recvOnlineFile(msgId, room, target, target, false, offer->fileName, offer->transId,
                              offer->size, files->GetP2pCh(rowId), false);
        return offer->transId;
    }
    void storeMessage(const std::string& room, const std::string& msgId, int fileId)
    {
        directkit::storeFileMessage(db(), room, msgId, fileId, 1000 + ++serial);
    }
    Orvan::FileInfo rowOf(const std::string& msgId) { return directkit::rowOf(db(), msgId); }
    // The next offer this side sent (bounded wait).
    std::unique_ptr<IMP2PFTAskData> nextOffer()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)), [&] { return !asks.empty(); });
        if (asks.empty())
            return nullptr;
        std::unique_ptr<IMP2PFTAskData> offer = std::move(asks.front());
        asks.erase(asks.begin());
        return offer;
    }
    Orvan::P2PFtInfo sendEnd() { return directkit::endOf<P2PFtSendEvent>(*client, OrvanEvent::P2P_FT_SEND); }
    Orvan::P2PFtInfo recvEnd() { return directkit::endOf<P2PFtRecvEvent>(*client, OrvanEvent::P2P_FT_RECV); }

    std::unique_ptr<RecordingClient> client;
    FileMngr* files = nullptr;
    int serial = 0;
    std::string room;                                   // its chat with the peer
    Side* peer = nullptr;                               // gets this side's answers, when set
    std::function<void(const IMP2PFTAskData&)> onOffer; // gets this side's offers, when set
};

// A peer that launches its tunnel through the SDK and then speaks the
// packets itself: what a forged sender can put on the wire.
class ScriptedPeer {
public:
    using Script = std::function<void(p2pfile::P2PLink&, const std::string& transId)>;

    ScriptedPeer(int stunPort, const std::string& name, bool folder, int64_t size, Script script)
    {
        const std::string transId = m_tunnels.createTransId();
        m_thread = std::thread([=] {
            m_tunnels.launch(transId, P2PEndpoint{"127.0.0.1", static_cast<uint16_t>(stunPort)},
                             [&](int code, const P2PEndpoint& relay, const P2PEndpoint& wan,
                                 const P2PEndpoint& lan, p2pfile::P2PLink* link) {
                                 if (code == 2) {
                                     auto offer = std::make_unique<IMP2PFTAskData>();
                                     offer->transId = offer->fileId = transId;
                                     offer->fileName = name;
                                     offer->isFolder = folder ? 1 : 0;
                                     offer->size = size;
                                     offer->channel = {wan.ip,   wan.port, lan.ip,
                                                       lan.port, relay.ip, relay.port};
                                     std::lock_guard<std::mutex> lock(m_mutex);
                                     m_offer = std::move(offer);
                                     m_changed.notify_all();
                                 } else if (code == 0 && link) {
                                     script(*link, transId);
                                 }
                             });
        });
    }
    ~ScriptedPeer() { m_thread.join(); }
    std::unique_ptr<IMP2PFTAskData> offer()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)),
                           [&] { return m_offer != nullptr; });
        return std::move(m_offer);
    }

private:
    SdkP2PTunnels m_tunnels;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unique_ptr<IMP2PFTAskData> m_offer;
    std::thread m_thread;
};

// Sends one packet of the sender and reads the receiver's answer.
inline bool exchange(p2pfile::P2PLink& link, const std::string& transId, uint16_t step,
                     const std::vector<char>& payload)
{
    p2pfile::P2PPacket out;
    out.step = step;
    out.transId = transId;
    out.direction = p2pfile::kFromSender;
    out.payload = payload;
    p2pfile::P2PPacket in;
    return link.send(out) && link.recv(in) && in.step == step;
}

inline std::vector<char> bytesOf(const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    return std::vector<char>(at, at + size);
}

inline std::vector<char> recordOf(const std::string& wirePath, int64_t size)
{
    const p2pfile::P2PSingleFileInfo record = p2pfile::makeRecord(wirePath, size, 1500000000, false);
    return bytesOf(&record, sizeof record);
}

inline std::string envOf(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

using peerprocess::readOffer;
using peerprocess::writeOffer;

} // namespace tunnelsides
