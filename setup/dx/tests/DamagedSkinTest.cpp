/*
 * Feeds the skin loader packages broken in different ways and checks that it refuses them or
 * serves what is left. Helpers build each package by cutting the zip, patching its bytes or
 * directory fields, or swapping entries for malformed ones. One parameterised test then runs the
 * same lookups on each result: layout, style and picture must fail, while an untouched picture
 * must still load if the package opened. The skin is a shared singleton, so it is closed after
 * each case.
 */
#include "setup/dx/Image.h"
#include "setup/dx/Style.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxWindowBase.h"
#include "setup/dx/tests/DxTestSkin.h"
#include "testing/HostileInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace damaged_skin_test {

namespace {

using dxtest::Entries;

// Offset of the entry's central directory record; npos when absent.
size_t centralRecord(const std::string& zip, const std::string& name)
{
    const std::string signature("PK\x01\x02", 4);
    // The signature may also turn up by chance inside entry data, so a hit counts just when the
    // name matches too; otherwise the search goes on one byte further.
    for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 1)) {
        // In a central record the name's length is a little-endian pair at offset 28 and the name
        // starts at 46. The casts to uint8_t keep bytes above 0x7F from turning negative.
        const size_t nameLength = static_cast<uint8_t>(zip[at + 28]) | static_cast<uint8_t>(zip[at + 29])
                                                                           << 8;
        if (zip.compare(at + 46, nameLength, name) == 0)
            return at;
    }
    return std::string::npos;
}

void put32(std::string& bytes, size_t at, uint32_t value)
{
    // Least significant byte first, as zip stores its numbers: 5 becomes 05 00 00 00. The string
    // keeps its length, so at + 4 must lie within it.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A PNG whose header says w x h, followed by whatever data the picture had.
std::string lyingPng(uint32_t w, uint32_t h)
{
    std::string png = dxtest::SolidPng(4, 4, dxtest::kUp);
    // Signature (8), IHDR length and type (8), then width and height, big-endian.
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first, the reverse of put32: 60000 is 0xEA60 and becomes 00 00 EA
        // 60. The header's checksum stays the one for 4 x 4.
        png[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    return png;
}

// The test skin with the named entries replaced.
std::string withEntries(const Entries& replaced)
{
    // Entries keep their order and number. A replacement whose name is not in the standard skin
    // has no effect.
    Entries entries = dxtest::StandardEntries();
    for (auto& entry : entries)
        for (const auto& replacement : replaced)
            if (entry.first == replacement.first)
                entry.second = replacement.second;
    return dxtest::Zip(entries);
}

struct DamageCase {
    const char* name;
    // A function and not a string, so each package is built when its own test runs and not while
    // the cases are registered.
    std::function<std::string()> package;
    bool opens;
};

class DamagedSkinTest : public ::testing::TestWithParam<DamageCase> {
protected:
    // Without this the skin of one case would still be open when the next begins.
    void TearDown() override { dxSkin::Instance().Close(); }
};

// Whatever the damage, the skin opens or refuses cleanly, and every lookup of a
// damaged entry gives nothing rather than a crash or a partial object.
TEST_P(DamagedSkinTest, failsCleanly)
{
    const std::string bytes = GetParam().package();
    dxSkin& skin = dxSkin::Instance();
    // Checked in both directions: a broken container must be refused, and one with merely broken
    // entries must still open.
    ASSERT_EQ(skin.Open(bytes.data(), bytes.size()), GetParam().opens);
    dxWindowBase window;
    EXPECT_FALSE(skin.LoadLayout(window, "main_wnd"));
    // A layout that fails must leave no controls behind, not even those read before the error.
    EXPECT_TRUE(window.AllControls().empty());
    EXPECT_EQ(skin.FindStyle("progressbar"), nullptr);
    Image* picture = skin.LoadImage("img/wnd.png");
    // Two outcomes are accepted for the picture: no object at all, or one that reports itself as
    // null.
    EXPECT_TRUE(!picture || picture->IsNull());
    // Entries the damage did not touch still work.
    if (GetParam().opens) {
        EXPECT_NE(skin.LoadImage("img/bar.png"), nullptr);
    }
}

std::string cut(size_t keep)
{
    std::string zip = dxtest::StandardSkin();
    return zip.substr(0, keep < zip.size() ? keep : zip.size() - keep);
}

// The named entries' data spoilt in place (their checksums no longer match).
std::string spoilt(std::initializer_list<const char*> names)
{
    Entries entries = dxtest::StandardEntries();
    std::string zip = dxtest::Zip(entries);
    for (const char* name : names) {
        const size_t record = centralRecord(zip, name);
        // Offset 42 of the central record holds the position of the entry's local header. Three of
        // its four bytes are read, which is enough for packages below 16 MiB.
        const size_t local = static_cast<uint8_t>(zip[record + 42]) |
                             static_cast<uint8_t>(zip[record + 43]) << 8 |
                             static_cast<uint8_t>(zip[record + 44]) << 16;
        // The data follows the 30-byte local header, the name and the extra field. One byte of
        // each length is read, so both must stay below 256.
        const size_t nameLength = static_cast<uint8_t>(zip[local + 26]);
        const size_t data = local + 30 + nameLength + static_cast<uint8_t>(zip[local + 28]);
        // XOR with a nonzero value is sure to change the byte. The entry needs at least six bytes
        // of packed data for both changes to fall inside it.
        zip[data + 3] = static_cast<char>(zip[data + 3] ^ 0x55);
        zip[data + 5] = static_cast<char>(zip[data + 5] ^ 0x55);
    }
    return zip;
}

// The named entries listed with another uncompressed size.
std::string listedAs(uint32_t size, std::initializer_list<const char*> names)
{
    std::string zip = dxtest::StandardSkin();
    // Offset 24 of the central record is the uncompressed size. The packed data, its packed size
    // and the local header stay as they were, so just the listing disagrees. The names must exist,
    // as the search result is used unchecked.
    for (const char* name : names)
        put32(zip, centralRecord(zip, name) + 24, size);
    return zip;
}

std::string tooManyEntries()
{
    // One-byte contents keep the package small, so the number of entries is the one unusual thing
    // about it.
    Entries entries;
    for (int i = 0; i < 4100; ++i)
        entries.push_back({"e" + std::to_string(i), "x"});
    return dxtest::Zip(entries);
}

// The cases that expect false break the container itself or overfill it. Those that expect true
// leave the container readable and damage main_wnd, progressbar and img/wnd.png together, because
// the test body expects all three lookups to fail; a new case of this kind has to do the same.
INSTANTIATE_TEST_SUITE_P(
    Packages, DamagedSkinTest,
    ::testing::Values(
        DamageCase{"empty", [] { return std::string(); }, false},
        DamageCase{"notAZip", [] { return std::string(600, 'Z'); }, false},
        DamageCase{"cutAfterTheFirstBytes", [] { return cut(40); }, false},
        DamageCase{"cutInTheMiddle", [] { return cut(dxtest::StandardSkin().size() / 2); }, false},
        DamageCase{"lastByteMissing", [] { return cut(1); }, false},
        DamageCase{"tooManyEntries", tooManyEntries, false},
        DamageCase{"spoiltData",
                   [] {
                       return spoilt({"main_wnd", "progressbar", "img/wnd.png"});
                   },
                   true},
        DamageCase{"listedShorter",
                   [] {
                       return listedAs(5, {"main_wnd", "progressbar", "img/wnd.png"});
                   },
                   true},
        DamageCase{"listedLonger",
                   [] {
                       return listedAs(70000, {"main_wnd", "progressbar", "img/wnd.png"});
                   },
                   true},
        DamageCase{"listedHuge",
                   [] {
                       // Sixteen bytes short of 4 GiB: a buffer sized from the listing alone would
                       // be enormous, and adding a little to the size would overflow 32 bits.
                       return listedAs(0xFFFFFFF0u, {"main_wnd", "progressbar", "img/wnd.png"});
                   },
                   true},
        DamageCase{"pictureHeaderTooLarge",
                   [] {
                       // At four bytes a pixel this header asks for 14.4 billion bytes, more than
                       // 32 bits can count. The two texts break off inside a tag and before the
                       // closing tags.
                       return withEntries({{"img/wnd.png", lyingPng(60000, 60000)},
                                           {"main_wnd", "<Window"},
                                           {"progressbar", "<Style><Config type=\"ProgressCtrl\">"}});
                   },
                   true},
        DamageCase{"pictureDataShorterThanItsHeader",
                   [] {
                       // The size is modest here, but the pixel data is still that of a 4 x 4
                       // picture. The texts nest 100000 elements deep, which would exhaust the
                       // stack of a parser that recursed without a limit.
                       return withEntries(
                           {{"img/wnd.png", lyingPng(300, 200)},
                            {"main_wnd",
                             "<Window>" + ovtest::nested("<Canvas>", "</Canvas>", 100000) + "</Window>"},
                            {"progressbar", ovtest::nested("<Style>", "</Style>", 100000)}});
                   },
                   true},
        DamageCase{"pictureCutShort",
                   [] {
                       // Takes the last standard entry as the picture to halve, so that entry has
                       // to remain a picture.
                       const std::string png = dxtest::StandardEntries().back().second;
                       return withEntries({{"img/wnd.png", png.substr(0, png.size() / 2)},
                                           {"main_wnd", "<Window><Canvas><Button id=\"1\"></Window>"},
                                           {"progressbar", std::string("\0\0\0", 3)}});
                   },
                   true}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace damaged_skin_test
