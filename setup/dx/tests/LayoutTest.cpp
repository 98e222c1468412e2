/*
 * Checks how layout XML becomes a tree of controls and where those controls are placed. Each test
 * adds its own small layout to the standard skin, loads it into a new window and looks controls up
 * by id; the placement tests then call Layout with a chosen rectangle. Nothing is painted, so no
 * host is needed. A test that loads twice resets the window and closes the skin in between, in the
 * same order as the fixture's TearDown.
 */
#include "setup/dx/dxButton.h"
#include "setup/dx/dxCanvas.h"
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxTabControl.h"
#include "setup/dx/dxTabItem.h"
#include "setup/dx/tests/DxWindowFixture.h"

#include <gtest/gtest.h>

namespace layout_test {

namespace {

class LayoutTest : public DxWindowFixture {
protected:
    // Loads the layout text as the entry "test" of the test skin, without showing it.
    bool Load(const std::string& layout)
    {
        dxtest::Entries entries = dxtest::StandardEntries();
        entries.push_back({"test", layout});
        const std::string zip = dxtest::Zip(entries);
        EXPECT_TRUE(dxSkin::Instance().Open(zip.data(), zip.size()));
        window = std::make_unique<dxWindowBase>();
        // The result is returned unchecked, so a test can also expect a layout to be refused.
        return dxSkin::Instance().LoadLayout(*window, "test");
    }
};

TEST_F(LayoutTest, skipsAnUnknownElementWithItsChildrenButNotItsNextSibling)
{
    ASSERT_TRUE(
        Load(R"(<Window><Canvas id="9"><Frame><Button id="1"/></Frame><Button id="2"/></Canvas></Window>)"));
    EXPECT_EQ(window->FindControl(1), nullptr);
    ASSERT_NE(window->FindControl(2), nullptr);
    // Just the canvas and button 2: the unknown Frame adds no control and takes button 1 with it.
    EXPECT_EQ(window->AllControls().size(), 2u);
    EXPECT_EQ(window->FindControl(2)->Parent(), window->FindControl(9));
    EXPECT_EQ(window->RootControl(), window->FindControl(9));
}

TEST_F(LayoutTest, takesTheRootOnlyFromDirectChildrenOfWindow)
{
    ASSERT_TRUE(Load(R"(<Window><Wrapper><Canvas id="5"/></Wrapper></Window>)"));
    EXPECT_EQ(window->RootControl(), nullptr);
    EXPECT_TRUE(window->AllControls().empty());
    window.reset();
    dxSkin::Instance().Close();
    ASSERT_TRUE(Load(R"(<Window><Note/><Button id="3"/><Canvas id="4"/></Window>)"));
    // The unknown Note is passed over, the first known child becomes the root, and the canvas
    // after it is not added to the window.
    EXPECT_EQ(window->RootControl(), window->FindControl(3));
    EXPECT_EQ(window->FindControl(4), nullptr);
}

TEST_F(LayoutTest, refusesALayoutThatIsNotAWindow)
{
    EXPECT_FALSE(Load(R"(<Canvas><Button id="1"/></Canvas>)"));
    EXPECT_TRUE(window->AllControls().empty());
    EXPECT_FALSE(dxSkin::Instance().LoadLayout(*window, "missing"));
}

// One placement example: attributes is pasted into the button's tag, and name becomes part of the
// test name, so it must be unique and use only letters and digits.
struct PlaceCase {
    const char* name;
    const char* attributes;
    dxRect expected;
};

class LayoutPlaceTest : public LayoutTest, public ::testing::WithParamInterface<PlaceCase> {};

// A canvas of content width 590 from 0 and height 100 holds the button.
TEST_P(LayoutPlaceTest, placesAChildInTheContentRectangle)
{
    ASSERT_TRUE(Load(std::string(R"(<Window><Canvas><Button id="1" width="69" height="20" )") +
                     GetParam().attributes + "/></Canvas></Window>"));
    window->Layout(dxRect{0, 0, 590, 100});
    EXPECT_EQ(window->FindControl(1)->Rect(), GetParam().expected);
}

// A negative x sets the left edge from the far side: 590 - 89 = 501, and the width of 69 ends it
// at 570. Centring overrides x: (590 - 69) / 2 rounds down to 260. Margin 261 is 0x105, whose low
// byte is 5. The anchor supplies only the corner 30,40 here, since the size still comes from width
// and height.
INSTANTIATE_TEST_SUITE_P(
    Attributes, LayoutPlaceTest,
    ::testing::Values(
        PlaceCase{"fromTheRight", R"(x="-89")", {501, 0, 570, 20}},
        PlaceCase{"fromTheLeft", R"(x="12" y="7")", {12, 7, 81, 27}},
        PlaceCase{"fromTheBottom", R"(y="-30")", {0, 70, 69, 90}},
        PlaceCase{"alignRightIsNoAlign", R"(x="-89" horizontalAlign="right")", {501, 0, 570, 20}},
        PlaceCase{
            "centred", R"(x="-89" horizontalAlign="center" verticalAlign="center")", {260, 40, 329, 60}},
        PlaceCase{"marginLowByte", R"(margin="261")", {5, 5, 74, 25}},
        PlaceCase{"anchor", R"(anchor="30,40,50,60")", {30, 40, 99, 60}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, paddingNarrowsTheContentRectangle)
{
    ASSERT_TRUE(Load(R"(<Window border="5,5,5,5"><Canvas padding="10,20,30,40">
        <Button id="1" x="-10" y="-10" width="10" height="10"/></Canvas></Window>)"));
    window->Layout(dxRect{0, 0, 200, 200});
    // The border leaves 5 to 195. Padding runs left, top, right, bottom, so the content spans 15
    // to 165 across and 25 to 155 down, and an offset of -10 gives 155 and 145.
    EXPECT_EQ(window->RootControl()->Rect(), (dxRect{5, 5, 195, 195}));
    EXPECT_EQ(window->FindControl(1)->Rect(), (dxRect{155, 145, 165, 155}));
}

// Repeated attributes are not well-formed XML, yet they are read here in order. A label keeps its
// first non-empty text while a button takes the last one; the first non-zero id and the first
// tooltip win.
TEST_F(LayoutTest, keepsTheFirstLabelTextAndTheFirstNonZeroId)
{
    ASSERT_TRUE(Load(R"(<Window><Canvas>
        <Label id="0" id="7" id="8" text="" text="first" text="second" textAlign="right" color="#FF"/>
        <Button id="9" text="one" text="two" visible="0" tooltip="tip" tooltip="other"/>
        </Canvas></Window>)"));
    auto* label = Find<dxLabel>(7);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(window->FindControl(8), nullptr);
    EXPECT_EQ(label->Text(), L"first");
    EXPECT_EQ(label->Align(), static_cast<uint32_t>(dxLabel::kAlignRight));
    EXPECT_EQ(label->TextColor(), 0xFFu);
    auto* button = Find<dxButton>(9);
    EXPECT_EQ(button->Text(), L"two");
    EXPECT_FALSE(button->IsVisible());
    EXPECT_EQ(button->Tooltip(), L"tip");
}

TEST_F(LayoutTest, readsTheWindowAttributes)
{
    ASSERT_TRUE(Load(R"(<Window initSize="606,456" layered="1" shadowRect="8,8,8,8" border="1,2,3,300"
        roundCorner="5,6" style="wnd_bkgnd"><Canvas/></Window>)"));
    EXPECT_EQ(window->InitialWidth(), 606);
    EXPECT_EQ(window->InitialHeight(), 456);
    // The shadow flag comes from shadowRect; there is no separate attribute for it.
    EXPECT_EQ(window->WindowFlags(), dxWindowBase::kFlagLayered | dxWindowBase::kFlagShadow);
    EXPECT_EQ(window->ShadowMargins()[3], 8);
    // Border values are cut to one byte, so 300 becomes 44.
    EXPECT_EQ(window->Border()[3], 300 & 0xFF);
    EXPECT_EQ(window->RoundCorner()[1], 6);
    EXPECT_NE(window->BackgroundStyle(), nullptr);
    window.reset();
    dxSkin::Instance().Close();
    ASSERT_TRUE(Load(R"(<Window initSize="0,456" layered="true"><Canvas/></Window>)"));
    // A zero width makes the height 0 as well, and "true" does not count as layered, unlike "1".
    EXPECT_EQ(window->InitialHeight(), 0);
    EXPECT_EQ(window->WindowFlags(), 0u);
}

TEST_F(LayoutTest, buildsTabsAndTakesATabItemsLastChildAsItsPage)
{
    ASSERT_TRUE(Load(R"(<Window><TabControl id="1">
        <TabItem id="2"><Canvas id="3"/><Canvas id="4"/></TabItem>
        <Button id="5"/>
        <TabItem id="6"/></TabControl></Window>)"));
    auto* tabs = Find<dxTabControl>(1);
    ASSERT_NE(tabs, nullptr);
    // The button directly under the tab control is dropped, while the tab item without a page
    // still counts.
    EXPECT_EQ(tabs->TabCount(), 2);
    EXPECT_EQ(window->FindControl(5), nullptr);
    EXPECT_EQ(tabs->Tab(0)->Page(), window->FindControl(4));
    EXPECT_EQ(window->FindControl(4)->Parent(), tabs->Tab(0));
}

// Puts a button inside depth canvases, so the layout holds depth + 1 controls.
std::string nestedCanvases(int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<Canvas>";
        close += "</Canvas>";
    }
    return "<Window>" + open + R"(<Button id="1"/>)" + close + "</Window>";
}

TEST_F(LayoutTest, nestsSixteenContainersButNoMore)
{
    ASSERT_TRUE(Load(nestedCanvases(16)));
    EXPECT_NE(window->FindControl(1), nullptr);
    EXPECT_EQ(window->AllControls().size(), 17u);
    window.reset();
    dxSkin::Instance().Close();
    // One level too many fails the whole load and leaves the window empty, not partly built.
    EXPECT_FALSE(Load(nestedCanvases(17)));
    EXPECT_EQ(window->FindControl(1), nullptr);
    EXPECT_TRUE(window->AllControls().empty());
    EXPECT_EQ(window->RootControl(), nullptr);
}

} // namespace

} // namespace layout_test
