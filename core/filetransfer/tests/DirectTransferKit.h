#pragma once
// What the direct-transfer tests of the manager share: file contents, the
// chat message of a file row as the messaging manager stores it, and the
// end of a transfer as its events tell it.
#include "core/filetransfer/FileMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/P2PFtInfo.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace directkit {

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& bytes, int64_t time)
{
    std::ofstream(path, std::ios::binary) << bytes;
    p2pfile::setWriteTime(path, time);
}

// What a manager sent through the IM session: offers, answers and done-syncs.
struct SentStanzas {
    // The manager's IM sender that keeps them (with the 15 s time-out every one has).
    FileMngr::IMSender recorder()
    {
        return [this](IMData* data, int timeoutMs) {
            EXPECT_EQ(timeoutMs, 15000);
            std::lock_guard<std::mutex> lock(mutex);
            if (auto* ask = dynamic_cast<IMP2PFTAskData*>(data))
                asks.emplace_back(ask);
            else if (auto* answer = dynamic_cast<IMP2PFTAnswerData*>(data))
                answers.emplace_back(answer);
            else if (auto* sync = dynamic_cast<IMP2PFTDoneSyncData*>(data))
                syncs.emplace_back(sync);
            else
                return false;
            changed.notify_all();
            return true;
        };
    }
    // The done-sync goes out after the sender's last event: true once one came.
    bool waitForSync()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)),
                                [&] { return !syncs.empty(); });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<IMP2PFTAskData>> asks;
    std::vector<std::unique_ptr<IMP2PFTAnswerData>> answers;
    std::vector<std::unique_ptr<IMP2PFTDoneSyncData>> syncs;
};

// The chat message whose text is the file row's id.
inline void storeFileMessage(MsgDB& db, const std::string& room, const std::string& msgId, int fileId,
                             int64_t time)
{
    Orvan::RoomMsg msg;
    msg.id = msgId;
    msg.time = time;
    msg.room_id = room;
    msg.type = 5;
    msg.text = std::to_string(fileId);
    ASSERT_TRUE(db.AddMsg(msg));
}

inline Orvan::FileInfo rowOf(MsgDB& db, const std::string& msgId)
{
    Orvan::FileInfo file;
    db.GetFileInfoByMsgId(msgId, file);
    return file;
}

// The first event of that type (E its class) that ends a transfer: state 1, 12 or 22.
template <typename E> Orvan::P2PFtInfo endOf(clienttest::RecordingClient& client, int type)
{
    for (size_t n = 1; client.waitFor(type, n, 60000); ++n) {
        const Orvan::P2PFtInfo info = client.events<E>(type)[n - 1]->info;
        if (info.state == 1 || info.state == 12 || info.state == 22)
            return info;
    }
    return Orvan::P2PFtInfo();
}

} // namespace directkit
