#pragma once

#include "setup/dx/dxBitmap.h"
#include "setup/dx/dxWindowBase.h"
#include "setup/dx/dxWindowImplRoot.h"

#include <memory>

class dxTextRenderer;

// A skinned window: loads its layout, turns mouse messages into control
// events and paints its controls into a back buffer that it hands to the
// system as per-pixel-alpha content.
class dxWindowImplBase : public dxWindowImplRoot, public dxWindowBase {
public:
    enum : uint32_t { kModalRunning = 0x10 };

    dxWindowImplBase();
    ~dxWindowImplBase() override;

    bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) override;
    void Layout(dxDC& dc, const dxRect& rect) override;
    using dxWindowBase::Layout;

    // Loads the layout, drops caption and frame, sizes the window to the
    // layout's initial size and centres it. Called while handling WM_CREATE.
    bool LoadSkinLayout(const char* name);
    void Center();

    // The next paint makes a buffer of the window's size and lays out again.
    void DropBackBuffer() { m_backBuffer.reset(); }
    const dxBitmap* BackBuffer() const { return m_backBuffer.get(); }
    // Text for painting; none: the FreeType renderer.
    void SetTextRenderer(dxTextRenderer* text) { m_text = text; }

protected:
    void OnAttach() override;
    void OnDetach() override;
    void OnPaint();

    std::unique_ptr<dxBitmap> m_backBuffer;
    dxTextRenderer* m_text = nullptr;
    uint32_t m_modalFlags = 0;
};
