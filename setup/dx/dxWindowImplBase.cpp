/*
 * Drives a skinned window: native messages become calls on the control tree, and painting fills an
 * off-screen buffer that goes to the system as the window's image. Attaching makes the native
 * window the host for the controls; detaching resets tracking and removes the host. The first
 * paint creates the buffer and lays out the controls, and later paints reuse both until the buffer
 * is dropped. A new window size therefore reaches the buffer only after it has been dropped.
 */
#include "setup/dx/dxWindowImplBase.h"

#include "setup/dx/FreeTypeTextRenderer.h"
#include "setup/dx/dxDC.h"
#include "setup/dx/dxNativeWindow.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxUser.h"

namespace {

constexpr int kTooltipWidth = 200;
constexpr int kMaxBufferSide = 16384;

dxTextRenderer& defaultText()
{
    static FreeTypeTextRenderer renderer;
    return renderer;
}

// Keeps rect inside area: a left or top edge outside moves to the area's edge,
// a right or bottom edge outside moves the rect back in.
dxRect keepInside(dxRect r, const dxRect& area)
{
    const int w = r.Width();
    const int h = r.Height();
    if (r.left < area.left)
        r.left = area.left;
    else if (r.left + w > area.right)
        r.left = area.right - w;
    if (r.top < area.top)
        r.top = area.top;
    else if (r.top + h > area.bottom)
        r.top = area.bottom - h;
    return dxRect{r.left, r.top, r.left + w, r.top + h};
}

} // namespace

dxWindowImplBase::dxWindowImplBase() = default;

dxWindowImplBase::~dxWindowImplBase()
{
    // Detached here, since OnDetach reaches this class's override only while this part of the
    // object exists. The controls are still alive too; the base destructor clears them afterwards.
    DetachNative();
}

void dxWindowImplBase::OnAttach()
{
    AttachHost(dxUser::Window(m_hWnd));
}

void dxWindowImplBase::OnDetach()
{
    ResetTracking();
    AttachHost(nullptr);
}

bool dxWindowImplBase::LoadSkinLayout(const char* name)
{
    // Clears the size from an earlier layout, so that a layout without initSize leaves the
    // window's present size alone.
    ResetInitialSize();
    dxSkin::Instance().LoadLayout(*this, name);
    uint32_t style = dxUser::GetStyle(m_hWnd);
    style &= ~(WS_BORDER | WS_DLGFRAME);
    dxUser::SetStyle(m_hWnd, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    if (InitialWidth() > 0 && InitialHeight() > 0) {
        const dxRect r = dxUser::GetWindowRect(m_hWnd);
        dxUser::SetWindowPos(m_hWnd, dxRect{r.left, r.top, r.left + InitialWidth(), r.top + InitialHeight()});
    }
    Center();
    return true;
}

void dxWindowImplBase::Center()
{
    const dxRect r = dxUser::GetWindowRect(m_hWnd);
    const dxHwnd parent = dxUser::GetParent(m_hWnd);
    // A top-level window is centred over a parent that is visible and not minimised, otherwise in
    // the work area; a child is centred in its parent's client area.
    dxRect area = dxUser::WorkArea();
    dxRect over = area;
    if (dxUser::GetStyle(m_hWnd) & WS_CHILD) {
        area = over = dxUser::GetClientRect(parent);
    } else if (parent && dxUser::IsWindowVisible(parent) && !dxUser::IsIconic(parent)) {
        over = dxUser::GetWindowRect(parent);
    }
    // With a work area from 0 to 1920, a window 400 wide over a parent from 1700 to 2100 comes out
    // at 1700, and keepInside moves it back to 1520.
    const int left = (over.left + over.right - r.Width()) / 2;
    const int top = (over.top + over.bottom - r.Height()) / 2;
    dxUser::SetWindowPos(m_hWnd, keepInside(dxRect{left, top, left + r.Width(), top + r.Height()}, area));
}

void dxWindowImplBase::Layout(dxDC&, const dxRect& rect)
{
    dxWindowBase::Layout(rect);
}

bool dxWindowImplBase::HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result)
{
    const int x = dxLowSigned(lp);
    const int y = dxHighSigned(lp);
    switch (msg) {
    case WM_CREATE:
        dxUser::CreateTooltip(m_hWnd, kTooltipWidth);
        break;
    case WM_SIZE: {
        const int width = static_cast<int>(lp & 0xFFFF);
        const int height = static_cast<int>((lp >> 16) & 0xFFFF);
        const uint8_t* corner = RoundCorner();
        if (corner[0] != 0 && corner[1] != 0) {
            dxUser::SetRoundRegion(m_hWnd, dxRect{0, 0, width + 1, height + 1}, corner[0], corner[1]);
        } else {
            const dxRect r = dxUser::GetWindowRect(m_hWnd);
            dxUser::SetWindowPos(m_hWnd, dxRect{r.left, r.top, r.left + width, r.top + height});
        }
        Invalidate(true);
        dxUser::InvalidateRect(m_hWnd);
        dxUser::UpdateWindow(m_hWnd);
        break;
    }
    case WM_PAINT:
        OnPaint();
        result = 0;
        return true;
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_SETCURSOR:
        // A control that sets the cursor itself ends the message here, so the default handling
        // cannot change it again.
        if (Hovered() && Hovered()->SetCursor()) {
            result = 1;
            return true;
        }
        break;
    case WM_NCCALCSIZE:
        // Zero, with the proposed rectangle untouched, makes the client area cover the whole
        // window and leaves no room for a frame.
        result = 0;
        return true;
    case WM_COMMAND:
        if (lp != 0) {
            result = dxUser::SendMessage(static_cast<dxHwnd>(lp), WM_REFLECT_COMMAND, wp, lp);
            return true;
        }
        break;
    case WM_MOUSEMOVE:
        MouseMove(x, y);
        break;
    case WM_LBUTTONDOWN:
        dxUser::SetFocus(m_hWnd);
        MouseDown(x, y);
        dxUser::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, 0);
        break;
    case WM_LBUTTONUP:
        // The default handling runs before the release reaches the control, hence the early
        // return: leaving the switch normally would run it a second time.
        result = DefaultProc(msg, wp, lp);
        if (Pressed())
            MouseUp(x, y);
        return true;
    case WM_LBUTTONDBLCLK:
        MouseDoubleClick(x, y);
        break;
    case WM_MOUSEWHEEL:
        MouseWheel(static_cast<intptr_t>(wp), x, y);
        break;
    case WM_MOUSEHOVER:
        MouseHover();
        break;
    case WM_MOUSELEAVE:
        MouseLeave();
        break;
    default:
        break;
    }
    // A handler above may have destroyed the window, which zeroes the handle; the default
    // procedure is then skipped. Returning true keeps WindowProc from calling that procedure
    // again.
    if (m_hWnd)
        result = DefaultProc(msg, wp, lp);
    return true;
}

void dxWindowImplBase::OnPaint()
{
    // A window that is not layered shows nothing; its update region is still
    // validated so that the queue does not make paint messages for ever.
    dxUser::ValidateRect(m_hWnd);
    if (!(WindowFlags() & kFlagLayered))
        return;
    const dxRect client = dxUser::GetClientRect(m_hWnd);
    if (client.IsEmpty())
        return;
    if (!m_backBuffer) {
        if (client.Width() > kMaxBufferSide || client.Height() > kMaxBufferSide)
            return;
        m_backBuffer = std::make_unique<dxBitmap>(client.Width(), client.Height());
        dxDC layoutDc(*m_backBuffer, m_text ? m_text : &defaultText());
        Layout(layoutDc, client);
    }
    dxBitmap& buffer = *m_backBuffer;
    dxDC dc(buffer, m_text ? m_text : &defaultText());
    // The reused buffer still holds the last picture, so it is cleared to transparent and the
    // whole client area is drawn again, whatever part was marked.
    dc.Fill(dxRect{0, 0, buffer.width, buffer.height}, 0);
    const dxFont* previous = dc.SelectFont(&dxSkin::Instance().RegularFont());
    Paint(dc, client);
    dc.SelectFont(previous);
    // Alpha repair: what drawing left transparent inside the shadow margins
    // becomes opaque; the margins keep the image's own alpha.
    const int* m = ShadowMargins();
    // Margins of 5 on a 400 by 300 buffer give 5, 5, 395, 295. The intersection keeps negative
    // margins from reaching outside the pixels.
    const dxRect inner = dxRect{m[0], m[1], buffer.width - m[2], buffer.height - m[3]}.Intersected(
        dxRect{0, 0, buffer.width, buffer.height});
    for (int row = inner.top; row < inner.bottom; ++row)
        for (int col = inner.left; col < inner.right; ++col) {
            uint32_t& p = buffer.At(col, row);
            if (dxPixelA(p) == 0)
                p |= 0xFF000000u;
        }
    dxUser::UpdateLayeredWindow(m_hWnd, buffer);
}
