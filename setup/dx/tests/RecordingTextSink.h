#pragma once

#include "setup/dx/dxTextRenderer.h"

#include <string>
#include <vector>

// A text renderer that records each call (and the clip then) instead of drawing.
class RecordingTextSink : public dxTextRenderer {
public:
    struct Call {
        std::wstring text;
        dxRect rect;
        unsigned format = 0;
        dxFont font;
        dxColor color = 0;
        dxRect clip;
    };

    void DrawText(dxDC& dc, const std::wstring& text, const dxRect& rect, unsigned format, const dxFont& font,
                  dxColor color) override;

    // The last call that drew this text; null when none did.
    const Call* Find(const std::wstring& text) const;

    std::vector<Call> calls;
};
