#pragma once

// The messaging manager over a real data model in a temporary folder, with the IM
// session replaced by a recorder of the data it is handed.
#include "core/base/CurlHttpClient.h"
#include "core/client/OrvanEvent.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/tests/StorageTestSupport.h"
#include "core/im/IMData.h"
#include "core/im/IMJid.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/IMsgMngrPeers.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/base/PoolDrain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace msgtest {

inline constexpr uint32_t kMe = 100;

inline std::string& DocumentsFolder()
{
    static std::string folder;
    return folder;
}

inline std::string Documents()
{
    return DocumentsFolder();
}

// Keeps the events it is handed; lets a test wait for them.
class TestMngr : public IMBusinessMngr {
public:
    TestMngr() : IMBusinessMngr(nullptr) {}
    ~TestMngr() override
    {
        FlushSends();
        clear();
    }

    void NotifyEvent(OrvanEvent* event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        m_arrived.notify_all();
    }
    // What the send thread raises for messages made so far is seen too.
    template <typename T> std::vector<T*> eventsOf(int type)
    {
        FlushSends();
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<T*> out;
        for (OrvanEvent* event : m_events)
            if (event->Type() == type)
                out.push_back(static_cast<T*>(event));
        return out;
    }
    // The events kept so far, in the order they were raised.
    std::vector<OrvanEvent*> events()
    {
        FlushSends();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // The types of the events kept so far, in the order they were raised.
    std::vector<int> eventTypes()
    {
        FlushSends();
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> out;
        for (OrvanEvent* event : m_events)
            out.push_back(event->Type());
        return out;
    }
    bool waitForEvents(int type, size_t n, int timeout_ms = 10000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeout_ms)), [&] {
            size_t count = 0;
            for (OrvanEvent* event : m_events)
                count += event->Type() == type ? 1 : 0;
            return count >= n;
        });
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (OrvanEvent* event : m_events)
            event->Delete();
        m_events.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<OrvanEvent*> m_events;
};

// The neighbours: names from a table, upload addresses of a test server, no
// file-transfer module.
class FakePeers : public IMsgMngrPeers {
public:
    std::string GetUserNameFromDB(uint32_t uid) override
    {
        auto it = names.find(uid);
        return it == names.end() ? std::string() : it->second;
    }
    void UpdateUserName(uint32_t uid, const std::string& name) override { recorded[uid] = name; }
    void GetUserNameList(const std::vector<uint32_t>& uids,
                         std::vector<std::pair<uint32_t, std::string>>& out) override
    {
        for (uint32_t uid : uids)
            if (names.count(uid))
                out.emplace_back(uid, names[uid]);
    }
    bool IsOrgAdmin(uint32_t, uint32_t) override { return admin; }
    // Like the file manager: a recorded file's message is stored before its
    // upload would start; the data is the file manager's (dropped here).
    int SendOfflineFile(IMFileData* data, const std::string&, const std::string&,
                        const FileMsgStore& store_msg) override
    {
        if (fileSendAnswer < 0)
            return fileSendAnswer;
        store_msg(fileSendAnswer);
        delete data;
        return fileSendAnswer;
    }
    int SendOnlineP2PFile(IMP2PFTAskData*, const std::string&, const std::string&, const std::string&,
                          const OHelper::fs::stcFileInfo&) override
    {
        return fileSendAnswer;
    }
    int SendOnlineP2PFolder(IMP2PFTAskData*, const std::string&, const std::string&,
                            const std::string&) override
    {
        return fileSendAnswer;
    }
    int NotifyFileManager(const IMData::file_t&, const std::string&) override { return fileRecordId; }
    int P2PNotifyFileManager(IMP2PFTAskData*, const std::string&) override { return fileRecordId; }
    std::string UploadImageUrlForChat() override { return chatImageUrl; }
    std::string UploadImageUrl() override { return imageUrl; }
    std::string UploadAudioUrl() override { return audioUrl; }

    std::map<uint32_t, std::string> names;
    std::map<uint32_t, std::string> recorded;
    bool admin = false;
    int fileRecordId = -1;
    // The file manager's answer to a file send: -1 no transfer module, -2 refused.
    int fileSendAnswer = -1;
    std::string chatImageUrl;
    std::string imageUrl;
    std::string audioUrl;
};

// An incoming text message as the stanza model reads it.
inline IMTextMsgData* IncomingText(const std::string& id, const std::string& type, const std::string& from,
                                   const std::string& body)
{
    auto* data = new IMTextMsgData();
    data->id = id;
    data->type = type;
    data->from = from;
    data->to = UidToJid(kMe);
    data->sender = type == "chat" ? from : UidToJid(9);
    data->body = body;
    return data;
}

// Damages a database file in place while it is open, as a failing disk would:
// everything after the 100-byte header is overwritten and the change counter and
// schema cookie move, so the next statement reads the schema again and meets it.
inline void DamageInPlace(const std::string& path)
{
    ASSERT_TRUE(storagetest::WriteBackLog(path));
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char header[100] = {};
    file.read(header, sizeof header);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    ++header[27];
    ++header[43];
    file.seekp(0);
    file.write(header, sizeof header);
    file.write(std::string(static_cast<size_t>(size) - sizeof header, '\xA5').data(), size - 100);
}

class MsgMngrFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurlHttpClient::GlobalInit();
        DocumentsFolder() = dir.path();
        paths.documents = &Documents;
        model = std::make_unique<OrvanDataModel>(paths);
        const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
        model->SetTemplateDir(std::string(binary ? binary : "..") + "/bin");
        ASSERT_TRUE(model->Init("Orvan"));
        ASSERT_TRUE(model->SetAccount("13900000000"));
        CMSData::passport_t passport;
        passport.uid = kMe;
        model->SetCurrentUser(passport);
        mngr = std::make_unique<TestMngr>();
        mngr->SetDataModel(model.get());
        mngr->SetPeers(&peers);
        mngr->SetSleeper([](int64_t) {});
        mngr->SetIMSender([this](IMDataHandler*, IMData* data, int) { return record(data); });
    }
    void TearDown() override
    {
        // Tasks of this test may still hold the manager.
        EXPECT_TRUE(ovtest::DrainPool());
        mngr.reset();
        model.reset();
    }

    bool record(IMData* data)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!connected)
            return false;
        m_sent.emplace_back(data);
        m_arrived.notify_all();
        return true;
    }
    bool waitForSent(size_t n, int timeout_ms = 10000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeout_ms)),
                                  [&] { return m_sent.size() >= n; });
    }
    size_t sentCount()
    {
        settle();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent.size();
    }
    template <typename T> T* sentAt(size_t i)
    {
        settle();
        std::lock_guard<std::mutex> lock(m_mutex);
        return i < m_sent.size() ? dynamic_cast<T*>(m_sent[i].get()) : nullptr;
    }
    template <typename T> T* lastSent()
    {
        settle();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent.empty() ? nullptr : dynamic_cast<T*>(m_sent.back().get());
    }
    MsgDB& db() { return model->GetMsgDB(); }
    // Messages made so far are stored and handed on by the send thread.
    void settle()
    {
        if (mngr)
            mngr->FlushSends();
    }
    Orvan::RoomMsg stored(const std::string& id)
    {
        settle();
        Orvan::RoomMsg msg;
        db().GetMsg(id, msg);
        return msg;
    }
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    ovtest::TempDir dir;
    OSUserPathsApi paths;
    FakePeers peers;
    std::unique_ptr<OrvanDataModel> model;
    std::unique_ptr<TestMngr> mngr;
    bool connected = true;

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::unique_ptr<IMData>> m_sent;
};

} // namespace msgtest
