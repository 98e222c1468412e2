#include "testing/net/FakeFileServer.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fake_file_server_test {

namespace {

// Files kept in a folder are there for a server started again on it; an id
// from the network names no file outside the folder.
TEST(FakeFileServerTest, filesKeptInAFolderComeBackWithTheNextServer)
{
    ovtest::TempDir keep;
    const std::string sneaky = "../../escape/x";
    {
        ovtest::FakeFileServer server;
        server.keepIn(keep.path());
        server.addFile("T1", {"plan.txt", "ABC", 5, "hello"});
        server.addFile(sneaky, {"a.txt", "DEF", 2, "hi"});
    }
    ovtest::FakeFileServer again;
    again.keepIn(keep.path());
    const ovtest::FakeFileServer::File file = again.file("T1");
    EXPECT_EQ(file.name, "plan.txt");
    EXPECT_EQ(file.hash, "ABC");
    EXPECT_EQ(file.size, 5u);
    EXPECT_EQ(file.data, "hello");
    EXPECT_EQ(again.file(sneaky).data, "hi");
    // Two files each, all of them in the folder itself.
    size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(keep.path()))
        kept += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(kept, 4u);
}

} // namespace

} // namespace fake_file_server_test
