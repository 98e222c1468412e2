/*
 * Shows a modal message box and reports which way it was closed. Show measures the text to choose
 * the width and then runs the dialog; during its creation OnCreate loads the layout, fills in the
 * texts and connects the buttons. Their handlers end the dialog with 1 or 2, and Show returns that
 * number.
 */
#include "setup/installer/CMsgBox.h"

#include "setup/dx/FreeTypeTextRenderer.h"
#include "setup/dx/Image.h"
#include "setup/dx/dxButton.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxUser.h"
#include "setup/installer/InstallerNames.h"

#include <string>

namespace {

// Holds the replacement for text measuring; while it is empty, measure uses the real renderer.
CMsgBox::TextWidth& textWidth()
{
    static CMsgBox::TextWidth measure;
    return measure;
}

CMsgBox*& showing()
{
    static CMsgBox* box = nullptr;
    return box;
}

int measure(const std::wstring& text)
{
    if (textWidth())
        return textWidth()(text);
    // Built when first needed and kept for later boxes, so a replaced measure never creates it.
    static FreeTypeTextRenderer renderer;
    return renderer.TextWidth(text, dxSkin::Instance().RegularFont());
}

} // namespace

void CMsgBox::SetTextWidth(TextWidth measure)
{
    textWidth() = std::move(measure);
}

CMsgBox* CMsgBox::Showing()
{
    return showing();
}

CMsgBox::CMsgBox(const std::wstring& text, const std::wstring& caption, bool withCancel)
    : m_caption(caption), m_text(text), m_withCancel(withCancel)
{}

int CMsgBox::Show(dxHwnd parent, const std::wstring& text, const std::wstring& caption, bool withCancel)
{
    CMsgBox box(text, caption, withCancel);
    int width = measure(text) + kTextMargin;
    // A text that gives exactly kMaxWidth still fits on one line. The flag has to be set before
    // DoModal, since OnCreate reads it.
    if (width > kMaxWidth) {
        width = kMaxWidth;
        box.m_multiLine = true;
    }
    // A box opened from another box's modal loop hides the outer one here and puts it back at the
    // end. The pointer must not outlast this call, as the box lives on the stack.
    CMsgBox* outer = showing();
    showing() = &box;
    const int result = box.DoModal(parent, caption, dxRect{0, 0, width, kHeight});
    showing() = outer;
    return result;
}

bool CMsgBox::HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result)
{
    // The base class still receives the message afterwards.
    if (msg == WM_CREATE)
        OnCreate();
    return dxDialogImpl::HandleMessage(msg, wp, lp, result);
}

void CMsgBox::OnCreate()
{
    const Image* image = dxSkin::Instance().LoadImage("Default/icon.png");
    if (image && !image->IsNull()) {
        dxUser::SendMessage(m_hWnd, WM_SETICON, 1, reinterpret_cast<intptr_t>(&image->Bitmap()));
        dxUser::SendMessage(m_hWnd, WM_SETICON, 0, reinterpret_cast<intptr_t>(&image->Bitmap()));
    }
    LoadSkinLayout("msgbox");
    if (auto* caption = dynamic_cast<dxLabel*>(FindControl(2001)))
        caption->SetText(m_caption);
    if (auto* text = dynamic_cast<dxLabel*>(FindControl(2002))) {
        text->SetText(m_text);
        // Adds the flag to the alignment the layout set instead of replacing it.
        if (m_multiLine)
            text->SetAlign(text->Align() | dxLabel::kMultiLine);
    }
    // Connected even without a cancel button, so a box with just OK can also return 2.
    if (auto* close = dynamic_cast<dxButton*>(FindControl(1001)))
        close->RegisterHandler(dxNotifyClick, this, &CMsgBox::OnCancel);
    auto* ok = dynamic_cast<dxButton*>(FindControl(1002));
    if (ok)
        ok->RegisterHandler(dxNotifyClick, this, &CMsgBox::OnOk);
    auto* cancel = dynamic_cast<dxButton*>(FindControl(1003));
    if (!cancel)
        return;
    if (m_withCancel) {
        cancel->RegisterHandler(dxNotifyClick, this, &CMsgBox::OnCancel);
        return;
    }
    // With cancel hidden, OK takes over its position, so no gap is left at that place.
    cancel->Hide();
    if (ok) {
        ok->ApplyAttribute("x"_dxh, std::to_string(cancel->X()).c_str());
        ok->ApplyAttribute("y"_dxh, std::to_string(cancel->Y()).c_str());
    }
}

void CMsgBox::OnOk(dxControl*)
{
    EndDialog(1);
}

void CMsgBox::OnCancel(dxControl*)
{
    // CMainWnd::OnClose compares with this number, so the two must change together.
    EndDialog(2);
}
