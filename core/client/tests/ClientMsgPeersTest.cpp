/*
 * Checks that the message side's helper object passes its requests on to the right owner: names to
 * the user manager, upload addresses to the client and files to the file manager. The fixture
 * builds a fresh helper on its client for each test. The tests then compare the helper's answers
 * with those of the owner or with fixed values.
 */
#include "core/client/ClientMsgPeers.h"
#include "core/filetransfer/FileMngr.h"

#include "core/client/tests/UserMngrTestSupport.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"

#include "common/util/FsFileInfo.h"

namespace client_msg_peers_test {
namespace {

using namespace clienttest;

namespace {

class ClientMsgPeersTest : public UserMngrFixture {
protected:
    ClientMsgPeers* peers() { return m_peers.get(); }
    void SetUp() override
    {
        // The base fixture has to run first, because the helper is built from the client it
        // prepares.
        UserMngrFixture::SetUp();
        m_peers = std::make_unique<ClientMsgPeers>(client.get());
    }
    std::unique_ptr<ClientMsgPeers> m_peers;
};

TEST_F(ClientMsgPeersTest, namesComeFromTheUserManager)
{
    peers()->UpdateUserName(7, "Ann");
    EXPECT_EQ(peers()->GetUserNameFromDB(7), "Ann");
    std::vector<std::pair<uint32_t, std::string>> names;
    // 7 was named above and 8 was not. The unknown user is left out of the list, so one pair comes
    // back and not a second one with an empty name.
    peers()->GetUserNameList({7, 8}, names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::make_pair(7u, std::string("Ann")));
}

TEST_F(ClientMsgPeersTest, uploadAddressesAreTheClients)
{
    client->SetFileServer("https://files.test");
    EXPECT_EQ(peers()->UploadImageUrl(), client->UploadImageUrl());
    EXPECT_EQ(peers()->UploadImageUrlForChat(), client->UploadImageUrlForChat());
    // Compared with the full text, so the path and the uid parameter are pinned too, not just the
    // agreement with the client.
    EXPECT_EQ(peers()->UploadAudioUrl(), "https://files.test/upload/upload.do?uid=42");
}

TEST_F(ClientMsgPeersTest, offlineAndDirectFilesReachTheFileManager)
{
    IMFileData file;
    IMData::file_t part;
    OHelper::fs::stcFileInfo info;
    // The file manager refuses a stanza without message id and an empty file part.
    EXPECT_EQ(peers()->SendOfflineFile(&file, "7@x", "/tmp/a", [](int) { return true; }), -2);
    // A direct offer gets its file row, busy (11) until its transfer ends.
    const int fileRow = peers()->SendOnlineP2PFile(new IMP2PFTAskData(), "7@x", "M1", "/nonexistent/a", info);
    // The path does not exist, yet the offer gets a positive row number, which the next line needs
    // to look the row up.
    ASSERT_GT(fileRow, 0);
    EXPECT_EQ(client->FTMngr()->getFileInfo(fileRow).file_path, "/nonexistent/a");
    // The folder offer must get a row of its own, numbered after the file's.
    EXPECT_GT(peers()->SendOnlineP2PFolder(new IMP2PFTAskData(), "7@x", "M2", "/nonexistent"), fileRow);
    // A part without content and a null peer-to-peer part are both answered with -1.
    EXPECT_EQ(peers()->NotifyFileManager(part, "M1"), -1);
    EXPECT_EQ(peers()->P2PNotifyFileManager(nullptr, "M1"), -1);
}

// An organisation without any stored data must give a plain no.
TEST_F(ClientMsgPeersTest, nobodyIsAdminOfAnUnknownOrganisation)
{
    EXPECT_FALSE(peers()->IsOrgAdmin(kMyUid, 100));
}

} // namespace

} // namespace
} // namespace client_msg_peers_test
