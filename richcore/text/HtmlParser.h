#pragma once

#include <cstddef>
#include <string>

// A forgiving one-pass HTML scanner for the HTML of Qt's text editors and
// pasted HTML. It keeps the text between tags (each segment left-trimmed,
// references left encoded, a stray "<" or ">" written as a reference so that
// pieces of text never join into a tag), drops scripts, styles, comments and
// declarations, optionally wraps block elements into Qt's paragraph template
// (blocks nested with nothing between them share one paragraph), and hands
// the "src" and "id" attributes of img tags to the hooks.
class HtmlParser {
public:
    HtmlParser();
    virtual ~HtmlParser();
    HtmlParser(const HtmlParser&) = delete;
    HtmlParser& operator=(const HtmlParser&) = delete;

    // tagStart points at the "<" of the img tag inside the parsed input.
    virtual void onImgSrc(const char* tagStart, const std::string& value);
    virtual void onImgId(const char* tagStart, const std::string& value);
    // Whether block elements open a paragraph template.
    virtual bool paragraphMode() const;
    // Scans the bytes and appends to the text output, which it does not clear.
    virtual void parse(const char* data, size_t length);

    const std::string& text() const { return m_text; }
    const std::string& body() const { return m_body; }

    // Removes leading spaces, tabs, line feeds and carriage returns.
    static void leftTrim(std::string& text);

protected:
    std::string m_text;
    std::string m_body;
    bool m_inScript = false;
    // Body modes of the subclasses: how far the input was copied to m_body,
    // and where the input ends; null when no body is being built.
    const char* m_cursor = nullptr;
    const char* m_inputEnd = nullptr;

private:
    struct Scan;

    void appendSegment(const char* begin, const char* end);
    const char* skipMarkup(const char* tag, Scan& scan) const;
    const char* closeTag(const char* tag, Scan& scan);
    const char* openTag(const char* tag, Scan& scan);
    const char* readAttributes(const char* p, const char* end, const char* imgStart);
};
