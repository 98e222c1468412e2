/*
 * Measures and draws text by finding a font file through fontconfig, rendering its characters with
 * FreeType and blending their coverage into a device context. Drawing resolves the face, takes its
 * line metrics, splits the text into lines and then places cached glyphs along each baseline.
 * Faces and glyphs are kept in the shared Impl until the renderer is destroyed, so both caches
 * only grow. Measuring uses the same cached advances as drawing.
 */
#include "setup/dx/FreeTypeTextRenderer.h"

#include "setup/dx/dxDC.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// One rendered character at one pixel height. The left and top offsets run from the pen position
// on the baseline to the bitmap's upper left corner, with top counted upwards; coverage holds
// width * rows bytes without row padding.
struct Glyph {
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

struct Metrics {
    int ascender = 0;
    int lineHeight = 0;
};

// Where a line of the text starts and ends, and its width in pixels.
struct Line {
    size_t begin = 0;
    size_t end = 0;
    int width = 0;
};

bool isBreakable(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

} // namespace

struct FreeTypeTextRenderer::Impl {
    FT_Library library = nullptr;
    // A configuration of our own, released with the renderer.
    FcConfig* fonts = nullptr;
    // Keyed by face name alone, because the pixel height is set on the face before each use. A
    // null value records a name for which no face could be opened.
    std::map<std::string, FT_Face> faces;
    // Keyed by face, pixel height and character, so one FT_Face serves several heights.
    std::map<std::pair<FT_Face, std::pair<int, uint32_t>>, Glyph> glyphs;

    ~Impl()
    {
        // Faces go before the library, because FT_Done_FreeType also destroys the faces still open
        // and would leave these pointers dangling.
        for (auto& face : faces)
            if (face.second)
                FT_Done_Face(face.second);
        if (library)
            FT_Done_FreeType(library);
        if (fonts)
            FcConfigDestroy(fonts);
    }

    FT_Face Face(const dxFont& font);
    const Glyph& GlyphOf(FT_Face face, int height, wchar_t c);
    Metrics MetricsOf(FT_Face face, int height);
    std::vector<Line> Lines(FT_Face face, int height, const std::wstring& text, int maxWidth, bool wrap);
    int Advance(FT_Face face, int height, wchar_t c) { return GlyphOf(face, height, c).advance; }
};

// Returns the cached face for the name or asks fontconfig for its closest match. Failed matches
// are cached as null and not tried again, but a failure to load the configuration is not cached,
// so the next call retries it. The cache owns the result; callers must not release it.
FT_Face FreeTypeTextRenderer::Impl::Face(const dxFont& font)
{
    const auto known = faces.find(font.face);
    if (known != faces.end())
        return known->second;
    FT_Face face = nullptr;
    if (!fonts)
        fonts = FcInitLoadConfigAndFonts();
    if (!fonts)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.face.c_str()));
    // FcFontMatch expects both substitutions to have been applied to the pattern; the first also
    // brings in the configured aliases for the family name.
    FcConfigSubstitute(fonts, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(fonts, pattern, &result)) {
        FcChar8* file = nullptr;
        int index = 0;
        // A font collection holds several faces in one file, and the index picks the matched one.
        // It stays 0 when the pattern has none.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file string belongs to the match, so the face has to be opened before the match is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && library &&
            FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0)
            face = nullptr;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    faces[font.face] = face;
    return face;
}

// Renders a character on first use and returns the cached copy afterwards. The reference stays
// valid while other glyphs are added, because std::map does not move its elements. A character
// that fails to load is cached with zero size and zero advance, so it takes no room and is not
// tried again.
const Glyph& FreeTypeTextRenderer::Impl::GlyphOf(FT_Face face, int height, wchar_t c)
{
    const auto key = std::make_pair(face, std::make_pair(height, static_cast<uint32_t>(c)));
    const auto known = glyphs.find(key);
    if (known != glyphs.end())
        return known->second;
    Glyph glyph;
    // The face is shared between heights, so the size must be set again before every load.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) == 0 &&
        FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.rows = static_cast<int>(bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        // FreeType gives advances in 1/64 pixel: 640 becomes 10 pixels, and a fraction is dropped.
        glyph.advance = static_cast<int>(slot->advance.x >> 6);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
            // Rows are copied one at a time because the bitmap's pitch can differ from its width.
            for (int y = 0; y < glyph.rows; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    glyph.coverage[static_cast<size_t>(y) * glyph.width + x] =
                        bitmap.buffer[y * bitmap.pitch + x];
        } else {
            // Other pixel formats are not one byte per pixel, so nothing is drawn for them, but
            // the advance is kept and the following text stays in place.
            glyph.width = glyph.rows = 0;
        }
    }
    return glyphs.emplace(key, std::move(glyph)).first->second;
}

Metrics FreeTypeTextRenderer::Impl::MetricsOf(FT_Face face, int height)
{
    Metrics m;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) == 0) {
        m.ascender = static_cast<int>(face->size->metrics.ascender >> 6);
        m.lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    }
    // Covers a failed size request and a face that reports no height, so that lines still move
    // down by the font height.
    if (m.lineHeight <= 0)
        m.lineHeight = height;
    return m;
}

// Splits text into index ranges with their widths; the ranges refer to the string passed in. With
// advances of 10 and maxWidth 35, "ab cd" breaks at c, giving [0,3) of width 30, blank included,
// and [3,5) of width 20. Without wrap the whole text is one line, and empty text gives one empty
// line.
std::vector<Line> FreeTypeTextRenderer::Impl::Lines(FT_Face face, int height, const std::wstring& text,
                                                    int maxWidth, bool wrap)
{
    std::vector<Line> lines;
    Line line;
    size_t lastBreak = std::wstring::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (wrap && c == L'\n') {
            line.end = i;
            lines.push_back(line);
            line = Line{i + 1, i + 1, 0};
            lastBreak = std::wstring::npos;
            continue;
        }
        const int advance = Advance(face, height, c);
        // A blank may run past the limit without causing a break, and the first character of a
        // line is accepted whatever its width, so a narrow rectangle still gets at least one
        // character per line.
        if (wrap && line.width + advance > maxWidth && i > line.begin && !isBreakable(c)) {
            // Break after the last blank of the line, or before this character.
            const size_t cut = lastBreak != std::wstring::npos ? lastBreak + 1 : i;
            line.end = cut;
            line.width = 0;
            for (size_t k = line.begin; k < cut; ++k)
                line.width += Advance(face, height, text[k]);
            lines.push_back(line);
            line = Line{cut, cut, 0};
            // Characters after the break move to the new line and must be counted there. With
            // advances of 10 and maxWidth 35, "a bcd" breaks at c with cut 2, so b carries 10
            // pixels over.
            for (size_t k = cut; k < i; ++k)
                line.width += Advance(face, height, text[k]);
            lastBreak = std::wstring::npos;
        }
        if (isBreakable(c))
            lastBreak = i;
        line.width += advance;
    }
    line.end = text.size();
    lines.push_back(line);
    return lines;
}

FreeTypeTextRenderer::FreeTypeTextRenderer() : m_impl(std::make_unique<Impl>())
{
    if (FT_Init_FreeType(&m_impl->library) != 0)
        m_impl->library = nullptr;
}

FreeTypeTextRenderer::~FreeTypeTextRenderer() = default;

int FreeTypeTextRenderer::TextWidth(const std::wstring& text, const dxFont& font)
{
    FT_Face face = m_impl->library ? m_impl->Face(font) : nullptr;
    if (!face)
        return 0;
    int width = 0;
    for (wchar_t c : text)
        width += m_impl->Advance(face, font.height, c);
    return width;
}

void FreeTypeTextRenderer::DrawText(dxDC& dc, const std::wstring& text, const dxRect& rect, unsigned format,
                                    const dxFont& font, dxColor)
{
    FT_Face face = m_impl->library ? m_impl->Face(font) : nullptr;
    if (!face || text.empty() || rect.IsEmpty())
        return;
    // Single line takes precedence over word break.
    const bool single = format & dxDtSingleLine;
    const bool wrap = !single && (format & dxDtWordBreak);
    std::wstring shown = text;
    if (single)
        for (wchar_t& c : shown)
            if (c == L'\n' || c == L'\r')
                c = L' ';
    const Metrics metrics = m_impl->MetricsOf(face, font.height);
    const std::vector<Line> lines = m_impl->Lines(face, font.height, shown, rect.Width(), wrap);
    int top = rect.top;
    // With a top of 10, a height of 40 and a line height of 20, the line starts at 10 + (40 - 20)
    // / 2 = 20.
    if (single && (format & dxDtVCenter))
        top = rect.top + (rect.Height() - metrics.lineHeight) / 2;
    // Text larger than the rectangle is cut by the clip rather than by the layout. The former clip
    // is put back at the end, so no return may be added in between.
    const dxRect previous = dc.SetClip(dc.Clip().Intersected(rect));
    for (const Line& line : lines) {
        int x = rect.left;
        if (format & dxDtCenter)
            x = rect.left + (rect.Width() - line.width) / 2;
        else if (format & dxDtRight)
            x = rect.right - line.width;
        const int baseline = top + metrics.ascender;
        const int start = x;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = m_impl->GlyphOf(face, font.height, shown[i]);
            for (int gy = 0; gy < g.rows; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    dc.BlendText(x + g.left + gx, baseline - g.top + gy,
                                 g.coverage[static_cast<size_t>(gy) * g.width + gx]);
            x += g.advance;
        }
        if (font.underline)
            for (int ux = start; ux < x; ++ux)
                dc.BlendText(ux, baseline + 1, 255);
        top += metrics.lineHeight;
        // Lines are placed downwards, so the remaining ones would start below the clip too.
        if (top >= dc.Clip().bottom)
            break;
    }
    dc.SetClip(previous);
}
