/*
 * Opens the skin archive, indexes its files by name and builds styles and pictures from them on
 * first request. FindStyle and LoadImage share Cached, which keeps ownership and hands out raw
 * pointers that end with Close. Layout text is not cached: it passes through m_scratch, which
 * LoadLayout releases afterwards.
 */
#include "setup/dx/dxSkin.h"

#include "setup/dx/Image.h"
#include "setup/dx/LayoutLoader.h"
#include "setup/dx/Style.h"

dxSkin& dxSkin::Instance()
{
    static dxSkin skin;
    return skin;
}

bool dxSkin::Open(const void* data, size_t size)
{
    Close();
    if (!m_archive.Open(data, size))
        return false;
    // Directories are counted here but not indexed below, so the count can exceed the number of
    // names.
    m_entryCount = m_archive.Entries().size();
    for (const SkinArchive::Entry& e : m_archive.Entries()) {
        if (e.directory)
            continue;
        Entry entry;
        entry.index = e.index;
        entry.size = e.size;
        // With duplicate names the first entry stays, as emplace does not replace.
        m_entries.emplace(e.name, std::move(entry));
    }
    m_handCursor = dxCursor::Hand;
    // Needs the filled index. The lookup counts as a use, so an existing "button" entry starts
    // with a use count of 1.
    m_buttonStyle = FindStyle("button");
    m_checkBoxStyle = FindStyle("checkbox");
    m_regularFont = dxFont{"微软雅黑", 12, false};
    m_largeFont = dxFont{"微软雅黑", 14, false};
    m_linkFont = dxFont{"微软雅黑", 12, true};
    return true;
}

void dxSkin::Close()
{
    m_buttonStyle = nullptr;
    m_checkBoxStyle = nullptr;
    m_handCursor = dxCursor::None;
    m_entries.clear();
    m_entryCount = 0;
    m_archive.Close();
    m_scratch.clear();
    m_scratch.shrink_to_fit();
}

int dxSkin::UseCount(const std::string& name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? 0 : it->second.useCount;
}

bool dxSkin::ReadEntry(const Entry& entry, std::vector<char>& out) const
{
    std::vector<unsigned char> bytes;
    if (!m_archive.Extract(entry.index, bytes))
        return false;
    out.assign(bytes.begin(), bytes.end());
    // The extra zero ends the text for string functions. A 5-byte entry gives 6 chars, and callers
    // pass size() - 1 = 5 as the length.
    out.push_back('\0');
    return true;
}

template <typename T, typename Make> T* dxSkin::Cached(const char* name, Make make)
{
    if (!IsOpen() || !name)
        return nullptr;
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return nullptr;
    Entry& entry = it->second;
    if (!entry.made) {
        // Set before the attempt, so an entry that fails to read or build is not tried again until
        // the skin is reopened.
        entry.made = true;
        std::vector<char> bytes;
        if (ReadEntry(entry, bytes))
            entry.object = make(bytes);
    }
    ++entry.useCount;
    // Null when the object could not be made, or when the name was first used as another type,
    // such as a picture requested as a style. The use is counted either way.
    return dynamic_cast<T*>(entry.object.get());
}

Style* dxSkin::FindStyle(const char* name)
{
    return Cached<Style>(name, [](std::vector<char>& text) -> std::unique_ptr<IRescObject> {
        return Style::Create(text.data(), text.size() - 1);
    });
}

Image* dxSkin::LoadImage(const char* name)
{
    return Cached<Image>(name, [](std::vector<char>& bytes) -> std::unique_ptr<IRescObject> {
        auto image = std::make_unique<Image>();
        image->Load(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size() - 1);
        return image;
    });
}

std::vector<char>* dxSkin::EntryText(const char* name)
{
    if (!IsOpen() || !name)
        return nullptr;
    const auto it = m_entries.find(name);
    if (it == m_entries.end() || !ReadEntry(it->second, m_scratch))
        return nullptr;
    // The next EntryText or LoadLayout call overwrites or frees this buffer.
    return &m_scratch;
}

bool dxSkin::LoadLayout(dxWindowBase& window, const char* name)
{
    std::vector<char>* text = EntryText(name);
    // Cached reads into its own local buffer, so style and picture lookups during loading leave
    // this text intact.
    const bool loaded = text && LoadLayoutText(window, text->data(), text->size() - 1);
    m_scratch.clear();
    m_scratch.shrink_to_fit();
    return loaded;
}
