#pragma once

#include "setup/dx/dxDialogImpl.h"

#include <functional>
#include <string>

class dxControl;

// The installer's skinned message box (layout "msgbox"): a caption, a text
// that wraps when it is too wide for one line, OK and optionally cancel.
class CMsgBox : public dxDialogImpl {
public:
    static constexpr int kHeight = 180;
    static constexpr int kMaxWidth = 402;
    static constexpr int kTextMargin = 180;
    // The width of one line of text in the skin's regular font.
    using TextWidth = std::function<int(const std::wstring& text)>;

    // Process-wide; none: measured with the FreeType renderer.
    static void SetTextWidth(TextWidth measure);
    // 1 OK, 2 cancel or close, 0 when the box ended otherwise, -1 when it
    // could not be made.
    static int Show(dxHwnd parent, const std::wstring& text, const std::wstring& caption, bool withCancel);
    // The box whose modal loop runs; null when none does.
    static CMsgBox* Showing();

    bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) override;

    bool MultiLine() const { return m_multiLine; }

private:
    CMsgBox(const std::wstring& text, const std::wstring& caption, bool withCancel);
    void OnCreate();
    void OnOk(dxControl*);
    void OnCancel(dxControl*);

    std::wstring m_caption;
    std::wstring m_text;
    bool m_withCancel = true;
    bool m_multiLine = false;
};
