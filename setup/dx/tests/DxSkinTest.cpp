/*
 * Checks how a skin package is read: name hashing, lookup of entries, reuse of styles and
 * pictures, the type of a style and its text colour. Most tests build a small zip in memory, open
 * it in the shared skin object and then query it by name. Opening replaces what the skin held
 * before, so a test sees just the package it opened last. The hash cases need no skin at all.
 */
#include "setup/dx/dxSkin.h"
#include "setup/dx/Image.h"
#include "setup/dx/Style.h"
#include "setup/dx/dxButton.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/tests/DxWindowFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dx_skin_test {
namespace {

using dxtest::Entries;

namespace {

struct HashCase {
    const char* name;
    uint32_t hash;
};

class DxHashTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(DxHashTest, followsTheNameRule)
{
    EXPECT_EQ(dxHash(GetParam().name), GetParam().hash);
}

// Each step multiplies by 131 and adds the next byte, so "ab" gives 97 * 131 + 98 = 12805. For the
// last case the bytes count as -61 and -87: -61 * 131 - 87 is -8078, and keeping the low 31 bits
// gives 2147483648 - 8078 = 2147475570.
INSTANTIATE_TEST_SUITE_P(Names, DxHashTest,
                         ::testing::Values(HashCase{"Canvas", 154027168u}, HashCase{"", 0u},
                                           HashCase{"a", 97u}, HashCase{"ab", 97u * 131 + 98},
                                           // bytes above 0x7F count as negative
                                           HashCase{"\xC3\xA9", 2147475570u}));

std::string styleText(const std::string& config)
{
    return "<Style>" + config + "</Style>";
}

class DxSkinTest : public DxWindowFixture {
protected:
    void Open(const Entries& entries)
    {
        // The zip is gone when this returns, while the tests go on using the skin, so the skin
        // cannot depend on the caller's buffer after Open.
        const std::string zip = dxtest::Zip(entries);
        ASSERT_TRUE(dxSkin::Instance().Open(zip.data(), zip.size()));
    }
};

TEST_F(DxSkinTest, entryNamesAreCaseSensitiveAndFoldersAreNotEntries)
{
    Open({{"img/", ""},
          {"img/a.png", dxtest::SolidPng(2, 2, dxtest::kUp)},
          {"img/A.png", dxtest::SolidPng(3, 3, dxtest::kUp)},
          {"look", styleText(R"(<Config type="Background"><Prop img="img/a.png"/></Config>)")},
          {"Look", styleText(R"(<Config type="Button"/>)")}});
    dxSkin& skin = dxSkin::Instance();
    // The folder is counted among the five although HasEntry denies it, so the count is not the
    // number of names that can be looked up.
    EXPECT_EQ(skin.EntryCount(), 5u);
    EXPECT_FALSE(skin.HasEntry("img/"));
    // The two pictures differ in width, which shows which of the names was really matched.
    EXPECT_EQ(skin.LoadImage("img/a.png")->Width(), 2);
    EXPECT_EQ(skin.LoadImage("img/A.png")->Width(), 3);
    EXPECT_EQ(skin.LoadImage("IMG/a.png"), nullptr);
    Style* lower = skin.FindStyle("look");
    Style* upper = skin.FindStyle("Look");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(skin.FindStyle("LOOK"), nullptr);
}

TEST_F(DxSkinTest, stylesAndImagesAreMadeOnceAndCounted)
{
    Open(dxtest::StandardEntries());
    dxSkin& skin = dxSkin::Instance();
    // Open looked the default button style up once already.
    EXPECT_EQ(skin.UseCount("button"), 1);
    EXPECT_EQ(skin.FindStyle("button"), skin.DefaultButtonStyle());
    // Each successful lookup adds one use, even when it returns the object made before.
    EXPECT_EQ(skin.UseCount("button"), 2);
    EXPECT_NE(skin.DefaultCheckBoxStyle(), nullptr);
    Image* first = skin.LoadImage("img/bar.png");
    // The same pointer and not an equal copy: the picture is decoded once and shared, and the
    // count below reaches 2.
    EXPECT_EQ(skin.LoadImage("img/bar.png"), first);
    EXPECT_EQ(skin.UseCount("img/bar.png"), 2);
    // A picture asked for as a style is no style.
    EXPECT_EQ(skin.FindStyle("img/track.png"), nullptr);
    EXPECT_EQ(skin.FindStyle("absent"), nullptr);
    EXPECT_EQ(skin.LoadImage("absent"), nullptr);
}

TEST_F(DxSkinTest, entryTextEndsWithAZeroByte)
{
    Open({{"msgbox", "<Window/>"}});
    std::vector<char>* text = dxSkin::Instance().EntryText("msgbox");
    ASSERT_NE(text, nullptr);
    // Nine characters and the closing zero. The zero is part of the vector's size, so the text is
    // one shorter than size() says.
    ASSERT_EQ(text->size(), 10u);
    EXPECT_EQ(std::strcmp(text->data(), "<Window/>"), 0);
    EXPECT_EQ(dxSkin::Instance().EntryText("none"), nullptr);
}

TEST_F(DxSkinTest, aClosedSkinFindsNothing)
{
    const std::string junk = "not a zip at all";
    // The failed Open also drops the skin that was open before, so the lookups below find nothing,
    // not even the standard entries.
    EXPECT_FALSE(dxSkin::Instance().Open(junk.data(), junk.size()));
    dxWindowBase w;
    EXPECT_EQ(dxSkin::Instance().FindStyle("button"), nullptr);
    EXPECT_EQ(dxSkin::Instance().LoadImage("img/bar.png"), nullptr);
    EXPECT_FALSE(dxSkin::Instance().LoadLayout(w, "main_wnd"));
    EXPECT_EQ(dxSkin::Instance().HandCursor(), dxCursor::None);
}

struct StyleCase {
    const char* name;
    std::string text;
    // Whether FindStyle returns a style for this text; false stands for a null result, not for an
    // error raised.
    bool made;
};

class DxStyleTypeTest : public DxSkinTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(DxStyleTypeTest, takesTheTypeFromConfigsFirstAttribute)
{
    // The picture is packed along for the case whose Prop names it; the other cases do not use it.
    Open({{"s", GetParam().text}, {"img/a.png", dxtest::SolidPng(2, 2, dxtest::kUp)}});
    EXPECT_EQ(dxSkin::Instance().FindStyle("s") != nullptr, GetParam().made);
}

// The value of Config's first attribute decides, whatever that attribute is called:
// kind="ProgressCtrl" works, while id="x" ahead of the type makes "x" the type and fails. Type
// names match by case, Prop may be absent, and a leading byte order mark is skipped.
INSTANTIATE_TEST_SUITE_P(
    Styles, DxStyleTypeTest,
    ::testing::Values(
        StyleCase{"type", styleText(R"(<Config type="Button"><Prop upSkin="img/a.png"/></Config>)"), true},
        StyleCase{"otherName", styleText(R"(<Config kind="ProgressCtrl"/>)"), true},
        StyleCase{"typeNotFirst", styleText(R"(<Config id="x" type="Button"/>)"), false},
        StyleCase{"noProp", styleText(R"(<Config type="CheckButton"/>)"), true},
        StyleCase{"unknownType", styleText(R"(<Config type="Slider"/>)"), false},
        StyleCase{"typeCaseMatters", styleText(R"(<Config type="button"/>)"), false},
        StyleCase{"noConfig", "<Style><Prop/></Style>", false},
        StyleCase{"noStyle", R"(<Config type="Button"/>)", false},
        StyleCase{"malformed", "<Style><Config type=\"Button\">", false},
        StyleCase{"bom", "\xEF\xBB\xBF" + styleText(R"(<Config type="Background"/>)"), true}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

TEST_F(DxSkinTest, aTextColorWithoutHashStaysBlack)
{
    Entries entries = dxtest::StandardEntries();
    // The two styles differ in the leading hash, without which the colour is not read. The value
    // is nonzero, so a black caption shows that it was ignored.
    entries.push_back({"plain", styleText(R"(<Config type="Button"><Prop textColor="FF0000"/></Config>)")});
    entries.push_back({"hashed", styleText(R"(<Config type="Button"><Prop textColor="#0000FF"/></Config>)")});
    entries.push_back({"w", R"(<Window><Canvas>
        <Button id="1" width="50" height="20" style="plain" text="P"/>
        <Button id="2" y="30" width="50" height="20" style="hashed" text="H"/></Canvas></Window>)"});
    Show(dxtest::Zip(entries), "w");
    ASSERT_NE(text.Find(L"P"), nullptr);
    EXPECT_EQ(text.Find(L"P")->color, 0u);
    EXPECT_EQ(text.Find(L"H")->color, 0xFFu); // "#0000FF" read as 0x00BBGGRR: red 255
}

} // namespace

} // namespace
} // namespace dx_skin_test
