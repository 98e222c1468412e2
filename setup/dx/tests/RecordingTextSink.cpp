/*
 * Keeps text calls for tests to inspect, in drawing order.
 */
#include "setup/dx/tests/RecordingTextSink.h"

#include "setup/dx/dxDC.h"

void RecordingTextSink::DrawText(dxDC& dc, const std::wstring& text, const dxRect& rect, unsigned format,
                                 const dxFont& font, dxColor color)
{
    calls.push_back(Call{text, rect, format, font, color, dc.Clip()});
}

const RecordingTextSink::Call* RecordingTextSink::Find(const std::wstring& text) const
{
    // Searches from the newest call back. The returned pointer lasts until calls changes, as
    // growth may move the elements.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->text == text)
            return &*it;
    return nullptr;
}
