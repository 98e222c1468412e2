#pragma once

#include "richcore/RichCoreExport.h"

#include <memory>
#include <string>

// One emoticon: the id selects its picture, the text is how it travels inside
// message texts (in square brackets, "[微笑]").
struct RICHCORE_API EMOSTRUCT {
    std::string id;
    std::string text;
};

// The emoticon table of an emo.dat file: the sections "clasic" and "other",
// numbered together (classic records first), and an index by text. A missing
// or empty file is replaced by Resource/emo.dat beside the program; a file
// that cannot be read or parsed, or nests too deep, leaves the table empty.
// Read-only once built.
class RICHCORE_API EmoticonCache {
public:
    explicit EmoticonCache(const std::string& path);
    ~EmoticonCache();
    EmoticonCache(const EmoticonCache& other);
    EmoticonCache& operator=(const EmoticonCache& other);

    // First record of the section, or null when the file has none.
    const EMOSTRUCT* getClassicPtr() const;
    const EMOSTRUCT* getOtherPtr() const;
    int getClassicCount() const;
    int getOtherCount() const;
    // The record at the global index, or null outside the table.
    const EMOSTRUCT* getEmoByIndex(int index) const;
    // ":/Res/FaceMgr/em/<id>.png", whether or not the id is in the table.
    std::string getPathFromId(const std::string& id) const;
    // The image tag of the picture of the emoticon with this text; "" when unknown.
    std::string getPathFromName(const std::string& text) const;

    // Sections larger than this are refused.
    static constexpr int kMaxSectionSize = 100000;
    // A file whose elements nest deeper than this is refused whole.
    static constexpr int kMaxDepth = 64;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
