/*
 * Drives windows laid out from in-memory skins with synthetic mouse calls and checks what comes
 * out: control states, notifications, rendered pixels, recorded text calls and requests to the
 * host. The fixture supplies the window, the host and the text recorder, and each test starts with
 * the standard window shown. Where a test compares pixels or text after a change, it may have to
 * render first, since state changes and drawing are separate steps.
 */
#include "setup/dx/dxButton.h"
#include "setup/dx/dxDC.h"
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxLinkButton.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/dx/tests/DxWindowFixture.h"

#include <gtest/gtest.h>

namespace controls_test {

namespace {

using dxtest::Stored;

// Counts the notifications a control sends.
struct Listener {
    // Summed over all the controls a test listens to, so tests with several buttons tell them
    // apart by last.
    int clicks = 0;
    dxControl* last = nullptr;
    void OnClick(dxControl* sender)
    {
        ++clicks;
        last = sender;
    }
};

class ControlsTest : public DxWindowFixture {
protected:
    void SetUp() override { ShowStandard(); }

    // The handler is given the address of the fixture's listener, so several buttons can share it.
    // The control must exist under this id and be a dxButton, as the result is used unchecked.
    dxButton* Listen(int id)
    {
        auto* button = Find<dxButton>(id);
        button->RegisterHandler(dxNotifyClick, &listener, &Listener::OnClick);
        return button;
    }
    void ClickOn(const dxControl* control) { Click(CenterX(control->Rect()), CenterY(control->Rect())); }

    Listener listener;
};

TEST_F(ControlsTest, aClickOnTheRenderedButtonNotifiesOnce)
{
    dxButton* ok = Listen(1001);
    const dxRect r = ok->Rect();
    // No mouse call has been made yet, so the button shows its up picture.
    ASSERT_EQ(PixelAtCenter(r), Stored(dxtest::kUp));
    window->MouseMove(CenterX(r), CenterY(r));
    window->MouseDown(CenterX(r), CenterY(r));
    // Capture is held from press to release, and the check after MouseUp expects it given back.
    EXPECT_TRUE(host->captured);
    host->Render();
    EXPECT_EQ(PixelAtCenter(r), Stored(dxtest::kDown));
    // The style's down offset moves the caption while pressed.
    EXPECT_EQ(text.Find(L"确定")->rect, (dxRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}));
    window->MouseUp(CenterX(r), CenterY(r));
    host->Render();
    EXPECT_FALSE(host->captured);
    EXPECT_EQ(listener.clicks, 1);
    EXPECT_EQ(listener.last, ok);
    // The pointer has not left the button, so after the release it shows the over picture and not
    // the up one.
    EXPECT_EQ(PixelAtCenter(r), Stored(dxtest::kOver));
    ASSERT_NE(text.Find(L"确定"), nullptr);
    EXPECT_EQ(text.Find(L"确定")->rect, r);
    EXPECT_EQ(text.Find(L"确定")->color, 0xFFFFFFu);
}

TEST_F(ControlsTest, aDoubleClickPressesAndTheReleaseCompletesTheClick)
{
    dxButton* ok = Listen(1001);
    const int x = CenterX(ok->Rect()), y = CenterY(ok->Rect());
    Click(x, y);
    // The double click stands in the place of the second press, as Windows delivers it. The count
    // therefore goes from 1 to 2 at the release that follows, not here.
    window->MouseDoubleClick(x, y);
    EXPECT_TRUE(ok->HasState(dxStatePressed));
    window->MouseUp(x, y);
    EXPECT_EQ(listener.clicks, 2);
    EXPECT_FALSE(ok->HasState(dxStatePressed));
}

TEST_F(ControlsTest, aClickReleasedOutsideDoesNotNotify)
{
    dxButton* ok = Listen(1001);
    const dxRect r = ok->Rect();
    // Presses on the button and releases at (200, 200), outside it.
    Click(CenterX(r), CenterY(r), 200, 200);
    EXPECT_EQ(listener.clicks, 0);
    EXPECT_FALSE(ok->HasState(dxStatePressed | dxStateHovered));
    // Pressed last, so focused.
    EXPECT_EQ(PixelAtCenter(r), Stored(dxtest::kFocus));
}

TEST_F(ControlsTest, aDisabledButtonIgnoresHoverPressAndClickButLeaveClearsHovered)
{
    dxButton* ok = Listen(1001);
    const dxRect r = ok->Rect();
    window->MouseMove(CenterX(r), CenterY(r));
    EXPECT_TRUE(ok->HasState(dxStateHovered));
    // Disabled while still hovered. The move to (5, 5) then has to clear the hovered state of a
    // control that ignores other mouse input, or the state would stick until it is enabled again.
    ok->SetEnabled(false);
    window->MouseMove(5, 5);
    EXPECT_FALSE(ok->HasState(dxStateHovered));
    Click(CenterX(r), CenterY(r));
    EXPECT_EQ(listener.clicks, 0);
    EXPECT_FALSE(ok->HasState(dxStateHovered | dxStatePressed));
    EXPECT_EQ(PixelAtCenter(r), Stored(dxtest::kDisabled));
    EXPECT_EQ(text.Find(L"确定")->color, 0x888888u);
}

TEST_F(ControlsTest, checkBoxesToggleAndRadioButtonsStayChecked)
{
    auto* check = Listen(1003);
    auto* radio = Listen(1004);
    const dxRect cr = check->Rect();
    // The checks below put a gap of 6 and an icon of 12 before the caption, so left + 8 falls on
    // the icon.
    const int iconX = cr.left + 2 + 6, iconY = CenterY(cr);
    EXPECT_EQ(Pixel(iconX, iconY), Stored(dxtest::kCheckOff));
    ClickOn(check);
    EXPECT_TRUE(check->HasState(dxStateChecked));
    window->MouseMove(5, 5); // off the box, so the checked up icon shows
    host->Render();
    EXPECT_EQ(Pixel(iconX, iconY), Stored(dxtest::kCheckOn));
    ClickOn(check);
    EXPECT_FALSE(check->HasState(dxStateChecked));
    ClickOn(radio);
    ClickOn(radio);
    EXPECT_TRUE(radio->HasState(dxStateChecked));
    // Two clicks on the check box and two on the radio button. The second radio click changes no
    // state but still notifies.
    EXPECT_EQ(listener.clicks, 4);
    // The caption starts after the icon and the gap.
    EXPECT_EQ(text.Find(L"Start")->rect.left, cr.left + 6 + 12);
    EXPECT_EQ(text.Find(L"Start")->color, 0x202020u);
    // The style has no checked over icon: the caption still shows, after the gap alone.
    window->MouseMove(CenterX(radio->Rect()), CenterY(radio->Rect()));
    // Hovering makes the radio button ask for the missing icon, so its caption starts at 6 and not
    // at 6 + 12.
    host->Render();
    EXPECT_EQ(text.Find(L"One")->rect.left, radio->Rect().left + 6);
}

TEST_F(ControlsTest, laterSiblingsLieOnTopAndLabelsLetTheMousePass)
{
    dxtest::Entries entries = dxtest::StandardEntries();
    entries.push_back({"overlap", R"(<Window><Canvas>
        <Button id="1" x="10" y="10" width="100" height="40"/>
        <Button id="2" x="60" y="10" width="100" height="40"/>
        <Label id="3" x="0" y="0" width="300" height="100" text="over everything"/></Canvas></Window>)"});
    // SetUp has already shown the standard window, so it is taken down by hand before the other
    // skin is shown. The framework calls TearDown again after the test, so it has to bear being
    // run twice.
    TearDown();
    Show(dxtest::Zip(entries), "overlap");
    Listen(1);
    Listen(2);
    // Button 1 spans x 10 to 110 and button 2 spans 60 to 160. At 80 both lie under the pointer
    // and the later one wins; at 20 there is just button 1. The label covers both points, comes
    // last and still takes neither click.
    Click(80, 30);
    EXPECT_EQ(listener.last, window->FindControl(2));
    Click(20, 30);
    EXPECT_EQ(listener.last, window->FindControl(1));
    // Under this point lies nothing but the label, which does not count as hovered.
    window->MouseMove(250, 80);
    EXPECT_EQ(window->Hovered(), nullptr);
}

TEST_F(ControlsTest, theProgressBarIsAsWideAsThePosition)
{
    auto* bar = Find<dxProgressCtrl>(1005);
    bar->SetRange(100);
    const int before = host->invalidations;
    bar->SetPos(50);
    bar->SetPos(50);
    // Two calls, one repaint: setting the position it already has asks for nothing.
    EXPECT_EQ(host->invalidations, before + 1);
    host->Render();
    const dxRect r = bar->Rect();
    // Position 50 of 100 fills 100 pixels of the bar, so column 99 is the last filled one and
    // column 100 shows the track.
    EXPECT_EQ(Pixel(r.left + 99, CenterY(r)), Stored(dxtest::kBar));
    EXPECT_EQ(Pixel(r.left + 100, CenterY(r)), Stored(dxtest::kTrack));
    // The owner keeps the position in range; the bar is not clamped.
    bar->SetPos(150);
    host->Render();
    // At 150 of 100 the fill is one and a half times the bar's width and so runs past its right
    // edge.
    EXPECT_EQ(Pixel(r.right + 10, CenterY(r)), Stored(dxtest::kBar));
}

TEST_F(ControlsTest, hoverShowsTheTooltipAndPressHidesIt)
{
    const dxRect r = Find<dxButton>(1001)->Rect();
    window->MouseMove(CenterX(r), CenterY(r));
    // Entering the button makes the window ask its host for a hover notice after 500 ms. The test
    // does not wait but calls MouseHover itself.
    EXPECT_EQ(host->trackedHoverMs, 500);
    window->MouseHover();
    EXPECT_TRUE(host->tooltipShown);
    EXPECT_EQ(host->tooltip, L"Apply");
    window->MouseDown(CenterX(r), CenterY(r));
    EXPECT_FALSE(host->tooltipShown);
}

TEST_F(ControlsTest, aLinkButtonSetsTheHandAndUnderlinesWhileHovered)
{
    auto* link = Find<dxLinkButton>(1008);
    host->Render();
    EXPECT_FALSE(text.Find(L"Details")->font.underline);
    window->MouseMove(CenterX(link->Rect()), CenterY(link->Rect()));
    // The cursor is set on request, not by the move, so the test asks the hovered control
    // directly. True says that the control has set one.
    EXPECT_TRUE(window->Hovered()->SetCursor());
    EXPECT_EQ(host->cursor, dxCursor::Hand);
    host->Render();
    EXPECT_TRUE(text.Find(L"Details")->font.underline);
    // Colours are held as 0x00BBGGRR, so this is red 2E, green 8E and blue E7.
    EXPECT_EQ(text.Find(L"Details")->color, 0xE78E2Eu);
}

TEST_F(ControlsTest, labelsDrawTheirTextSingleLineOrWrapped)
{
    auto* label = Find<dxLabel>(1006);
    const RecordingTextSink::Call* call = text.Find(L"正在下载更新");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->format, static_cast<unsigned>(dxDtNoPrefix | dxDtSingleLine | dxDtVCenter));
    EXPECT_EQ(call->color, 0x333333u);
    label->SetAlign(dxLabel::kMultiLine | dxLabel::kAlignCenter);
    label->SetText(L"两行");
    host->Render();
    // Looked up again, because the earlier pointer belongs to the drawing of the old text.
    call = text.Find(L"两行");
    ASSERT_NE(call, nullptr);
    // Wrapping replaces both the single-line and the vertical centring flag, and the rectangle
    // handed to the text sink reaches 20 pixels below the label.
    EXPECT_EQ(call->format, static_cast<unsigned>(dxDtNoPrefix | dxDtWordBreak | dxDtCenter));
    EXPECT_EQ(call->rect.bottom, label->Rect().bottom + 20);
}

TEST_F(ControlsTest, aLayeredWindowRepaintsWholeAPlainOneOnlyTheControl)
{
    const dxRect r = Find<dxButton>(1001)->Rect();
    window->MouseMove(CenterX(r), CenterY(r));
    EXPECT_GT(host->wholeInvalidations, 0);
    // The second window must show zero whole repaints although the first one had some, so the
    // counters have to start afresh with it.
    TearDown();
    ShowStandard("msgbox");
    const dxRect ok = window->FindControl(2)->Rect();
    window->MouseMove(CenterX(ok), CenterY(ok));
    EXPECT_GT(host->invalidations, 0);
    EXPECT_EQ(host->wholeInvalidations, 0);
}

TEST_F(ControlsTest, aControlWithoutAWindowChangesStateButAsksNoRepaint)
{
    dxButton* ok = Find<dxButton>(1001);
    // The window keeps its controls and the host object lives on, so the button can still be
    // changed and the host's counter still compared.
    window->AttachHost(nullptr);
    const int before = host->invalidations;
    ok->SetEnabled(false);
    ok->Hide();
    EXPECT_TRUE(ok->HasState(dxStateDisabled));
    EXPECT_FALSE(ok->IsVisible());
    EXPECT_EQ(host->invalidations, before);
}

} // namespace

} // namespace controls_test
