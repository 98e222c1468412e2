// The wire image of the direct-transfer packets and the checks of peer names.
#include "core/filetransfer/P2PFileProtocol.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "testing/ResidentPeak.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace p2_p_file_protocol_test {
namespace {

using namespace p2pfile;

// The struct is sent as raw memory, so its layout is the wire format and a changed field or
// packing breaks it. The path takes 260 bytes, and padding moves the 8-byte size to 264, the next
// multiple of 8.
TEST(P2PFileProtocol, RecordLayout)
{
    EXPECT_EQ(sizeof(P2PSingleFileInfo), 288u);
    EXPECT_EQ(offsetof(P2PSingleFileInfo, path), 0u);
    EXPECT_EQ(offsetof(P2PSingleFileInfo, size), 264u);
    EXPECT_EQ(offsetof(P2PSingleFileInfo, time), 272u);
    EXPECT_EQ(offsetof(P2PSingleFileInfo, hidden), 280u);

    const P2PSingleFileInfo record = makeRecord("\\a\\b.txt", 0x0102030405060708LL, 1700000000, true);
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&record);
    // Reading the record as a C string works because path lies at offset 0 and this one is short
    // enough to leave a NUL behind it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw)), "\\a\\b.txt");
    EXPECT_EQ(raw[264], 0x08); // little-endian raw memory
    EXPECT_EQ(raw[271], 0x01);
    // The hidden flag travels as 2, not as 1.
    EXPECT_EQ(raw[280], 2);
    EXPECT_EQ(recordPath(record), "\\a\\b.txt");
}

// A path of 260 characters or more fills the field and leaves no room for a NUL. recordPath must
// stop at the end of the field; reading on to a NUL would run into the bytes behind it.
TEST(P2PFileProtocol, LongPathIsCutWithoutTerminator)
{
    const std::string longPath(300, 'x');
    const P2PSingleFileInfo record = makeRecord(longPath, 1, 2, false);
    EXPECT_EQ(record.path[259], 'x');
    EXPECT_EQ(recordPath(record), std::string(260, 'x'));
    EXPECT_EQ(record.hidden, 0);
}

// The NUL is part of what is sent, so the constants must stay arrays: sizeof a pointer would give
// another length. CANCEL. has 7 characters and goes out as 8 bytes.
TEST(P2PFileProtocol, PayloadsCarryTheirNul)
{
    const struct {
        const char* bytes;
        size_t size;
        const char* text;
    } rows[] = {
        {kFolderListAck, sizeof kFolderListAck, "FD_LST_ACK."},
        {kFilesCountAck, sizeof kFilesCountAck, "FL_CNT_ACK."},
        {kFileInfoAck, sizeof kFileInfoAck, "SGL_FL_INFO_ACK."},
        {kFileAck, sizeof kFileAck, "SGL_FL_ACK."},
        {kCancel, sizeof kCancel, "CANCEL."},
        {kComplete, sizeof kComplete, "COMPLETE."},
        {kCompleteAck, sizeof kCompleteAck, "COMPLETE_ACK."},
    };
    // Written out by hand so that a change to a constant and its text together is still noticed.
    const size_t sizes[] = {12, 12, 17, 12, 8, 10, 14};
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].size, sizes[i]) << rows[i].text;
        EXPECT_EQ(rows[i].size, std::strlen(rows[i].text) + 1);
        EXPECT_STREQ(rows[i].bytes, rows[i].text);
    }
}

// These sizes include the 4-byte count in front of the data, so a full chunk for kind 2 carries
// 51196 bytes of the file.
TEST(P2PFileProtocol, ChunkSizeByPathKind)
{
    EXPECT_EQ(chunkSize(0), 3145728u);
    EXPECT_EQ(chunkSize(1), 512000u);
    EXPECT_EQ(chunkSize(2), 51200u);
}

TEST(P2PFileProtocol, HeaderIsBigEndianWithDirectionAtEight)
{
    for (uint8_t direction : {kFromSender, kFromReceiver}) {
        P2PPacket packet;
        packet.step = single_file_info;
        packet.result = 1;
        packet.direction = direction;
        packet.transId = "0123456789ABCDEF";
        packet.setPayload(kFileInfoAck, sizeof kFileInfoAck);
        const std::vector<char> wire = encodePacket(packet);
        ASSERT_EQ(wire.size(), 26u + 17u);
        // The length covers header and payload, 26 + 17 = 43. Step and result follow as two bytes
        // each, with the low byte last, at 5 and 7; the id fills bytes 10 to 25.
        EXPECT_EQ(std::vector<char>(wire.begin(), wire.begin() + 4), (std::vector<char>{0, 0, 0, 43}));
        EXPECT_EQ(wire[5], 18);
        EXPECT_EQ(wire[7], 1);
        EXPECT_EQ(wire[8], static_cast<char>(direction));
        EXPECT_EQ(std::string(&wire[10], 16), "0123456789ABCDEF");

        P2PPacket back;
        uint32_t body = 0;
        ASSERT_TRUE(decodeHeader(wire.data(), back, body));
        // decodeHeader gives the payload length, 43 - 26 = 17, and not the total that is on the
        // wire.
        EXPECT_EQ(body, 17u);
        EXPECT_EQ(back.step, packet.step);
        EXPECT_EQ(back.result, 1);
        EXPECT_EQ(back.direction, direction);
        EXPECT_EQ(back.transId, packet.transId);
    }
}

TEST(P2PFileProtocol, FolderListIsPreOrderJsonWithNul)
{
    const std::vector<char> empty = encodeFolderList({});
    // An empty list is written as null, and the decoder has to take that as a valid list without
    // entries.
    EXPECT_EQ(std::string(empty.data()), "null\n");
    EXPECT_EQ(empty.back(), '\0');
    std::vector<P2PFolderEntry> back;
    EXPECT_TRUE(decodeFolderList(empty, back));
    EXPECT_TRUE(back.empty());

    const std::vector<P2PFolderEntry> folders = {{"\\sub", 1600000000, 0}, {"\\sub\\x", 1600000001, 2}};
    const std::vector<char> payload = encodeFolderList(folders);
    EXPECT_EQ(payload.back(), '\0');
    const std::string text(payload.data());
    // The text holds the escaped form, two backslashes for one in the path; decoding below must
    // bring back the single ones.
    EXPECT_NE(text.find("\"pth\" : \"\\\\sub\\\\x\""), std::string::npos) << text;
    ASSERT_TRUE(decodeFolderList(payload, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].pth, "\\sub\\x");
    EXPECT_EQ(back[1].ltm, 1600000001);
    EXPECT_EQ(back[1].hid, 2);

    // An object instead of an array, a pth that is no string, an entry that is no object, and text
    // that is no JSON. Each keeps its NUL, so the content is what gets it refused.
    for (const char* bad : {"{\"pth\":1}", "[{\"pth\":3}]", "[1]", "not json"}) {
        const std::vector<char> raw(bad, bad + std::strlen(bad) + 1);
        EXPECT_FALSE(decodeFolderList(raw, back)) << bad;
    }
}

// A folder list from the peer is read within bounds: its size and the
// number of its JSON values, and an empty payload is no list.
TEST(P2PFileProtocol, FolderListsBeyondTheLimitsAreRefused)
{
    std::vector<P2PFolderEntry> back;
    EXPECT_FALSE(decodeFolderList({}, back));
    // One byte over the size cap.
    std::vector<char> huge(kFolderListMax + 1, ' ');
    huge.front() = 'n';
    EXPECT_FALSE(decodeFolderList(huge, back));
    std::string many = "[";
    // The loop adds kFolderListValuesMax + 1 zeros and the line below it one more, so the list is
    // over the cap even without counting the array itself.
    for (size_t i = 0; i <= kFolderListValuesMax; ++i)
        many += "0,";
    many += "0]";
    EXPECT_FALSE(decodeFolderList(std::vector<char>(many.begin(), many.end()), back));
    // Separators inside names are no values.
    const std::vector<P2PFolderEntry> folders = {{"\\a,b[c{d", 1, 0}};
    ASSERT_TRUE(decodeFolderList(encodeFolderList(folders), back));
    EXPECT_EQ(back.at(0).pth, "\\a,b[c{d");
}

// A list is counted as the reader reads it, comments skipped where it skips
// them: entries past the cap are refused before the list is parsed whole,
// whatever a comment holds.
TEST(P2PFileProtocol, FolderListsHidingValuesInCommentsAreRefusedBeforeTheParse)
{
    const auto payload = [](const std::string& text) {
        std::vector<char> bytes(text.begin(), text.end());
        bytes.push_back('\0');
        return bytes;
    };
    // Entries of the form the sender writes, n of them.
    const auto entries = [](size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + R"({"pth":"\\a","ltm":1,"hid":0})";
        return text;
    };
    // The entry, three names and three values each, and the list.
    const size_t fit = (kFolderListValuesMax - 1) / 7;
    // An entry is 29 bytes and a comma; 31 leaves room for the brackets and the NUL. The size cap
    // must not be reached here, or it would hide the count that is under test.
    ASSERT_LT(fit * 31, kFolderListMax);
    std::vector<P2PFolderEntry> back;
    EXPECT_TRUE(decodeFolderList(payload("[" + entries(fit) + "]"), back));
    EXPECT_EQ(back.size(), fit);
    EXPECT_FALSE(decodeFolderList(payload("[" + entries(fit + 1) + "]"), back));

    std::string zeros;
    for (int i = 0; i < 1000000; ++i)
        zeros += "0,";
    // Each row would mislead a counter that reads comments differently from the parser. A quote in
    // a comment would seem to open a string that swallows values, and a line comment that ends in
    // CR would seem to run on over the entries. 100000 entries are 700001 values.
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"quoteInABlockComment", "[/* \" */" + entries(100000) + "/* \" */]"},
        {"quoteInALineCommentEndingInCR", "[// \"\r" + entries(100000) + "]"},
        {"listBehindACommentEndingInCR", "// [\r[" + entries(100000) + "]"},
        {"zerosBetweenQuotedComments", "[/* \" */" + zeros + "0/* \" */]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<char> list = payload(row.text);
        // Within the size cap, so the refusal must come from the number of values.
        ASSERT_LE(list.size(), kFolderListMax);
        // Made after the list, so the list's own bytes, about 3 MB in the rows with entries, are
        // not part of the rise.
        ovtest::ResidentPeak peak;
        EXPECT_FALSE(decodeFolderList(list, back));
        if (ovtest::kResidentPeakMeaningful) {
            EXPECT_LT(peak.rise(), size_t(8) << 20);
        }
    }
}

TEST(P2PFileProtocol, PeerRelativePaths)
{
    // One leading separator is dropped and backslashes become slashes. Any empty, "." or ".." part
    // refuses the path, as do control characters: /etc becomes etc, but //etc still has an empty
    // part in front. A colon is an ordinary character here, so C:\x is just a folder C: with x in
    // it.
    const struct {
        const char* wire;
        const char* local; // null: refused
    } rows[] = {
        {"\\sub\\x", "sub/x"},
        {"\\a", "a"},
        {"sub/x", "sub/x"},
        {"\\..\\x", nullptr},
        {"\\sub\\..\\..\\x", nullptr},
        {"..", nullptr},
        {"\\.", nullptr},
        {"", nullptr},
        {"\\", nullptr},
        {"\\\\etc\\passwd", nullptr},
        {"/etc", "etc"},
        {"//etc", nullptr},
        {"C:\\x", "C:/x"},
        {"\\a\\\\b", nullptr},
        {"\\a\\", nullptr},
        {"\\notes 12:30.txt", "notes 12:30.txt"},
        {"\\sub\\a:b", "sub/a:b"},
        {"\\C:\\x", "C:/x"},
        {"C:x", "C:x"},
        {"\\a:b.txt", "a:b.txt"},
        {"\\x:/y.txt", "x:/y.txt"},
        {"\\a\x01b", nullptr},
        {"\\a\x7f", nullptr},
    };
    for (const auto& row : rows) {
        std::string local;
        const bool ok = peerRelative(row.wire, local);
        EXPECT_EQ(ok, row.local != nullptr) << row.wire;
        // Comparing a string with a null pointer is undefined, so a row that should have been
        // refused is reported by the check above alone.
        if (ok && row.local) {
            EXPECT_EQ(local, row.local) << row.wire;
        }
    }
    // The other direction keeps the leading separator, which peerRelative drops again on the far
    // side.
    EXPECT_EQ(toWirePath("/sub/x"), "\\sub\\x");
}

TEST(P2PFileProtocol, PeerLeafNames)
{
    const struct {
        const char* name;
        const char* leaf;
    } rows[] = {
        {"C:\\Users\\me\\docs\\", "docs"},
        {"/home/me/a.txt", "a.txt"},
        {"a.txt", "a.txt"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"x\\..", nullptr},
        {"C:\\", nullptr},
        {"\\", nullptr},
        {"C:\\notes 12:30.txt", "notes 12:30.txt"},
        {"D:", nullptr},
        {"x\ty", nullptr},
    };
    for (const auto& row : rows) {
        std::string leaf;
        const bool ok = peerLeaf(row.name, leaf);
        EXPECT_EQ(ok, row.leaf != nullptr) << row.name;
        if (ok && row.leaf) {
            EXPECT_EQ(leaf, row.leaf);
        }
    }
}

} // namespace
} // namespace p2_p_file_protocol_test
