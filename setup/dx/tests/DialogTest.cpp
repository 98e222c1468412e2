/*
 * Runs modal dialogs over an owner window and checks how the modal loop ends, what it returns and
 * what state the owner is left in. DoModal blocks, so a test first queues steps on the scripted
 * display, and these act on the dialog from inside the loop. Mouse input and posted messages then
 * reach the dialog through the same dispatch as in use. The results tell the endings apart: 1 and
 * 2 come from the buttons, 0 from other endings and -1 from a refused creation.
 */
#include "setup/dx/dxButton.h"
#include "setup/dx/dxDisplay.h"
#include "setup/dx/tests/NativeFixture.h"
#include "setup/dx/tests/ScriptedDisplay.h"

#include <deque>
#include <functional>

namespace dialog_test {
namespace {

using namespace dxtest;

namespace {

// A layered message box: OK ends with 1, Cancel with 2.
class TestDialog : public LayoutWindow<dxDialogImpl> {
public:
    explicit TestDialog(dxTextRenderer* text, bool refuseCreate = false)
        : LayoutWindow("dialog", text), m_refuse(refuseCreate)
    {}
    bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) override
    {
        // Answered before the base class sees the message. By the Windows convention -1 from
        // WM_CREATE makes the creation fail.
        if (msg == WM_CREATE && m_refuse) {
            result = -1;
            return true;
        }
        // The base goes first, so the lookups below search the window as it has set it up. A
        // control that is missing or no dxButton is passed over by the cast.
        const bool handled = LayoutWindow::HandleMessage(msg, wp, lp, result);
        if (msg == WM_CREATE) {
            if (auto* ok = dynamic_cast<dxButton*>(FindControl(2)))
                ok->RegisterHandler(dxNotifyClick, this, &TestDialog::OnOk);
            if (auto* cancel = dynamic_cast<dxButton*>(FindControl(3)))
                cancel->RegisterHandler(dxNotifyClick, this, &TestDialog::OnCancel);
        }
        return handled;
    }

private:
    // Ends the loop from within a click handler; the value becomes the result of DoModal.
    void OnOk(dxControl*) { EndDialog(1); }
    void OnCancel(dxControl*) { EndDialog(2); }
    bool m_refuse;
};

} // namespace

// Presses and releases the mouse on the dialog's rendered control, as a
// display reports it; the modal loop dispatches the messages.
void clickControl(TestDialog& dialog, int id)
{
    const dxControl* c = dialog.FindControl(id);
    // A failed assertion leaves just this helper, and the calling step carries on. The loop then
    // gets no click.
    ASSERT_NE(c, nullptr);
    const int x = (c->Rect().left + c->Rect().right) / 2;
    const int y = (c->Rect().top + c->Rect().bottom) / 2;
    dxUser::MouseMove(dialog.GetHwnd(), x, y);
    dxUser::MouseDown(dialog.GetHwnd(), x, y);
    dxUser::MouseUp(dialog.GetHwnd(), x, y);
}

class DialogTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        // Set before the owner is created, so that its window already belongs to the scripted
        // display.
        dxUser::SetDisplay(&display);
        OpenSkin({{"dialog", R"(<Window initSize="300,160" layered="1" style="wnd_bkgnd" shadowRect="8,8,8,8">
  <Canvas>
    <Label id="1" x="20" y="20" width="260" height="60" text="Message"/>
    <Button id="2" x="-180" y="-40" width="70" height="26" text="OK"/>
    <Button id="3" x="-100" y="-40" width="70" height="26" text="Cancel"/>
  </Canvas>
</Window>)"}});
        owner = std::make_unique<LayoutWindow<dxWindowImpl>>("main_wnd", &text);
        ASSERT_TRUE(owner->Create(0, nullptr, L"owner", dxRect{}, WS_VISIBLE | WS_POPUP, 0));
    }

    ScriptedDisplay display;
    // Declared after display and so destroyed before it: the owner's window goes while the display
    // still exists.
    std::unique_ptr<LayoutWindow<dxWindowImpl>> owner;
};

struct EndCase {
    const char* name;
    // Runs inside the modal loop and must bring it to an end, by itself or through a message it
    // posts.
    std::function<void(TestDialog&)> act;
    int result;
};

class DialogEndTest : public DialogTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DialogEndTest, theLoopEndsWithTheButtonsResultOrZeroAndEnablesTheOwner)
{
    TestDialog dialog(&text);
    bool ownerEnabledDuring = true;
    const dxControl* ownerButton = owner->FindControl(1001);
    // Runs once DoModal is under way. The owner's state is noted here because it is enabled again
    // by the time DoModal returns.
    display.steps.push_back([&] {
        ownerEnabledDuring = dxUser::IsWindowEnabled(owner->GetHwnd());
        // Aims a move and a press at a button of the disabled owner. The checks on Pressed and
        // Hovered below show that neither got through.
        dxUser::MouseMove(owner->GetHwnd(), CX(ownerButton), CY(ownerButton));
        dxUser::MouseDown(owner->GetHwnd(), CX(ownerButton), CY(ownerButton));
        GetParam().act(dialog);
    });
    EXPECT_EQ(dialog.DoModal(owner->GetHwnd(), L"dialog", dxRect{0, 0, 300, 160}), GetParam().result);
    // The loop must end through the queued step, without asking the display for more than was
    // scripted.
    EXPECT_FALSE(display.ranDry);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_EQ(owner->Pressed(), nullptr);
    EXPECT_EQ(owner->Hovered(), nullptr);
    EXPECT_TRUE(dxUser::IsWindowEnabled(owner->GetHwnd()));
    // The dialog's window is gone and its handle cleared, and activation has gone back to the
    // owner.
    EXPECT_EQ(dialog.GetHwnd(), 0u);
    EXPECT_EQ(dxUser::GetActiveWindow(), owner->GetHwnd());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DialogEndTest,
    ::testing::Values(
        EndCase{"okButton", [](TestDialog& d) { clickControl(d, 2); }, 1},
        EndCase{"cancelButton", [](TestDialog& d) { clickControl(d, 3); }, 2},
        EndCase{"closeMessage", [](TestDialog& d) { dxUser::PostMessage(d.GetHwnd(), WM_CLOSE); }, 0},
        EndCase{"destroyedBySystem", [](TestDialog& d) { dxUser::DestroyWindow(d.GetHwnd()); }, 0},
        EndCase{"clickOutsideButtons",
                [](TestDialog& d) {
                    // A click on the bare dialog must not end it. If it did so with a button's
                    // value, the result would differ from the 0 that the posted close gives.
                    dxUser::MouseDown(d.GetHwnd(), 5, 5);
                    dxUser::MouseUp(d.GetHwnd(), 5, 5);
                    dxUser::PostMessage(d.GetHwnd(), WM_CLOSE);
                },
                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, aRefusedCreationReturnsMinusOneAndEnablesTheOwnerAgain)
{
    TestDialog dialog(&text, true);
    // DoModal disables the owner for the dialog's sake, so the failing path too has to enable it
    // again.
    EXPECT_EQ(dialog.DoModal(owner->GetHwnd(), L"dialog", dxRect{0, 0, 300, 160}), -1);
    EXPECT_TRUE(dxUser::IsWindowEnabled(owner->GetHwnd()));
    EXPECT_TRUE(display.steps.empty());
}

TEST_F(DialogTest, aQuitEndsTheLoopAndReachesTheOuterLoop)
{
    TestDialog dialog(&text);
    display.steps.push_back([] { dxUser::PostQuitMessage(3); });
    EXPECT_EQ(dialog.DoModal(owner->GetHwnd(), L"dialog", dxRect{0, 0, 300, 160}), 0);
    dxMSG msg;
    // GetMessage gives false for the quit message. It is still there with its code 3 after the
    // inner loop has ended on it, so an outer loop would stop as well.
    EXPECT_FALSE(dxUser::GetMessage(msg));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_TRUE(dxUser::IsWindowEnabled(owner->GetHwnd()));
}

TEST_F(DialogTest, theDialogIsCentredOverItsOwnerAndKeptOnScreen)
{
    const dxHwnd hwnd = owner->GetHwnd();
    dxUser::SetWindowPos(hwnd, dxRect{1000, 100, 1400, 400});
    TestDialog dialog(&text);
    dxRect shown;
    display.steps.push_back([&] {
        // Read while the dialog is open, as its handle is zero once DoModal has returned.
        shown = dxUser::GetWindowRect(dialog.GetHwnd());
        clickControl(dialog, 2);
    });
    // The empty rectangle leaves the size to the layout's initSize of 300 x 160. The owner's
    // centre is (1200, 250), so the dialog would span x 1050 to 1350 and is moved left by 70;
    // vertically 250 - 80 gives 170.
    EXPECT_EQ(dialog.DoModal(hwnd, L"dialog", dxRect{}), 1);
    EXPECT_EQ(shown, (dxRect{980, 170, 1280, 330})); // centred at 1200 would end past 1280
}

} // namespace
} // namespace dialog_test
