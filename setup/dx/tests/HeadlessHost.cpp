/*
 * Stands in for the native window by painting into a bitmap, with layout done once and every later
 * Render reusing it.
 */
#include "setup/dx/tests/HeadlessHost.h"

#include "setup/dx/dxDC.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxWindowBase.h"

HeadlessHost::HeadlessHost(dxWindowBase& window, int width, int height, dxTextRenderer* text)
    : frame(width, height), m_window(window), m_text(text)
{}

void HeadlessHost::Render()
{
    const dxRect client{0, 0, frame.width, frame.height};
    if (!m_laidOut) {
        m_window.Layout(client);
        m_laidOut = true;
    }
    dxDC dc(frame, m_text);
    // Clears to transparent first, so translucent parts do not build up over the previous frame.
    dc.Fill(client, 0);
    dc.SelectFont(&dxSkin::Instance().RegularFont());
    m_window.Paint(dc, client);
}

void HeadlessHost::InvalidateRect(const dxRect* rect)
{
    ++invalidations;
    if (!rect)
        ++wholeInvalidations;
}

void HeadlessHost::UpdateWindow()
{
    Render();
    // Stores a copy, so later paints leave the recorded frames unchanged.
    updates.push_back(frame);
}

void HeadlessHost::ShowTooltip(const std::wstring& text)
{
    tooltip = text;
    tooltipShown = true;
}
