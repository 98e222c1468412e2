#pragma once

#include "setup/dx/SkinArchive.h"
#include "setup/dx/dxTextRenderer.h"
#include "setup/dx/dxTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class IRescObject;
class Image;
class Style;
class dxWindowBase;

// The process-wide skin: a zip archive of layouts, styles and pictures, opened
// in memory, with the styles and pictures made from it cached by entry name.
class dxSkin {
public:
    // Deepest element nesting a layout or style text may have.
    static constexpr int kMaxXmlDepth = 64;

    static dxSkin& Instance();

    // Opens the archive (the bytes are copied); an open skin is closed first.
    bool Open(const void* data, size_t size);
    void Close();
    bool IsOpen() const { return m_archive.IsOpen(); }

    Style* FindStyle(const char* name);
    Image* LoadImage(const char* name);
    // The entry's text followed by a zero byte, in the scratch buffer; null when
    // there is no such entry or it does not read.
    std::vector<char>* EntryText(const char* name);
    // Builds the window's control tree from a layout entry. False when the entry
    // is missing, does not parse, its root is not Window, or it nests too deep.
    bool LoadLayout(dxWindowBase& window, const char* name);

    size_t EntryCount() const { return m_entryCount; }
    bool HasEntry(const std::string& name) const { return m_entries.count(name) != 0; }
    int UseCount(const std::string& name) const;

    dxCursor HandCursor() const { return m_handCursor; }
    Style* DefaultButtonStyle() const { return m_buttonStyle; }
    Style* DefaultCheckBoxStyle() const { return m_checkBoxStyle; }
    const dxFont& RegularFont() const { return m_regularFont; }
    const dxFont& LargeFont() const { return m_largeFont; }
    const dxFont& LinkFont() const { return m_linkFont; }

private:
    struct Entry {
        uint32_t index = 0;
        uint64_t size = 0;
        std::unique_ptr<IRescObject> object;
        bool made = false;
        int useCount = 0;
    };

    dxSkin() = default;
    // The entry's cached object, made on first use by make(bytes).
    template <typename T, typename Make> T* Cached(const char* name, Make make);
    bool ReadEntry(const Entry& entry, std::vector<char>& out) const;

    SkinArchive m_archive;
    size_t m_entryCount = 0;
    std::map<std::string, Entry> m_entries;
    dxCursor m_handCursor = dxCursor::None;
    Style* m_buttonStyle = nullptr;
    Style* m_checkBoxStyle = nullptr;
    dxFont m_regularFont;
    dxFont m_largeFont;
    dxFont m_linkFont;
    std::vector<char> m_scratch;
};
