#pragma once

#include "setup/dx/dxControl.h"

#include <string>

// A push button; check boxes, radio buttons, link buttons and tab items are buttons too.
class dxButton : public dxControl {
public:
    enum { kPush = 0, kCheck = 2, kRadio = 3 };

    void SetAttribute(uint32_t hash, const char* value) override;
    void OnEvent(const dxEvent& event) override;
    void Paint(dxDC& dc, const dxRect& clip) override;

    // Checks a check box or radio button; nothing clears the state.
    void Check();
    const std::wstring& Text() const { return m_text; }
    void SetText(const std::wstring& text) { m_text = text; }

protected:
    // The style drawn when the control has none of its own.
    virtual Style* DefaultStyle() const;
    virtual void OnButtonDown();

    std::wstring m_text;
};

class dxCheckBox : public dxButton {
public:
    dxCheckBox() { m_kind = kCheck; }

protected:
    Style* DefaultStyle() const override;
};

class dxRadioButton : public dxButton {
public:
    dxRadioButton() { m_kind = kRadio; }

protected:
    Style* DefaultStyle() const override { return nullptr; }
};
