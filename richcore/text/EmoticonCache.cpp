/*
 * Loads the emoticon table from an XML file into two lists, classic and other, and answers lookups
 * by position, id and text. The constructor does all the reading: it picks the file, reads it
 * whole, checks the nesting, parses it in place and copies the records out, indexing their texts
 * on the way. If the file can't be read or parsed, the lists stay empty and the caller gets no
 * error, only counts of 0.
 */
#include "richcore/text/EmoticonCache.h"

#include "common/util/FsOperations.h"
#include "richcore/text/LeadingNumber.h"
#include "richcore/text/RichTags.h"
#include "common/util/XmlDepth.h"

#include <rapidxml.hpp>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace {

// The values index Impl::records and are stored in byText, so they must remain 0 and 1.
enum Section { kClassic = 0, kOther = 1 };

// The file to read: the given one when it has content, else Resource/emo.dat
// in the program's folder.
OHelper::fs::path tablePath(const std::string& given)
{
    // Only a missing or empty file leads to the fallback. One with broken content is still chosen,
    // and the table then stays empty.
    OHelper::fs::path p(given.c_str());
    if (!given.empty() && OHelper::fs::exists(p) && OHelper::fs::file_size(p) > 0)
        return p;
    OHelper::fs::path fallback = OHelper::fs::module_dir().parent_path();
    fallback /= "Resource";
    fallback /= "emo.dat";
    return fallback;
}

bool readWhole(const OHelper::fs::path& p, std::vector<char>& bytes)
{
    std::FILE* file = std::fopen(p.string().c_str(), "rb");
    if (!file)
        return false;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    // rapidxml reads up to a null character, so the buffer must end with one.
    bytes.push_back('\0');
    return ok;
}

// Leading decimal digits, with an optional "-"; not a number counts 0, a
// negative count 0, and one too large for a section -1 (refused).
int sectionSize(const rapidxml::xml_node<>* section)
{
    const rapidxml::xml_attribute<>* attr = section->first_attribute("size");
    if (!attr)
        return 0;
    // Parsing with flags 0 puts null characters behind names and values, so they can be read as C
    // strings.
    const char* s = attr->value();
    if (*s == '-')
        return 0;
    // A size equal to the limit is still accepted.
    const long long value = leadingNumber(s, EmoticonCache::kMaxSectionSize);
    return value > EmoticonCache::kMaxSectionSize ? -1 : static_cast<int>(value);
}

} // namespace

struct EmoticonCache::Impl {
    std::vector<EMOSTRUCT> records[2];
    // Text → (section, position) of the first record with that text.
    std::map<std::string, std::pair<int, int>> byText;

    void load(const std::string& given);
    void readSection(const rapidxml::xml_node<>* node, int section);
    // The start of a contiguous array of count() records, or null when there are none.
    const EMOSTRUCT* first(int section) const
    {
        return records[section].empty() ? nullptr : records[section].data();
    }
    int count(int section) const { return static_cast<int>(records[section].size()); }
};

void EmoticonCache::Impl::load(const std::string& given)
{
    // The nodes of doc point into this buffer, so it has to outlive them; readSection copies what
    // is kept.
    std::vector<char> bytes;
    if (!readWhole(tablePath(given), bytes))
        return;
    // rapidxml recurses once per element level.
    if (!xmlNestsWithin(bytes.data(), bytes.size(), kMaxDepth))
        return;
    rapidxml::xml_document<> doc;
    try {
        doc.parse<0>(bytes.data());
    } catch (const rapidxml::parse_error&) {
        return;
    }
    const rapidxml::xml_node<>* face = doc.first_node("face");
    if (!face)
        return;
    for (const rapidxml::xml_node<>* child = face->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (std::strcmp(child->name(), "clasic") == 0)
            readSection(child, kClassic);
        else if (std::strcmp(child->name(), "other") == 0)
            readSection(child, kOther);
    }
}

void EmoticonCache::Impl::readSection(const rapidxml::xml_node<>* node, int section)
{
    // Checked before anything is cleared, so a repeated section with a refused size leaves the
    // earlier one intact.
    const int size = sectionSize(node);
    if (size < 0)
        return;
    // A repeated section replaces the earlier one, and its texts leave the index.
    for (auto it = byText.begin(); it != byText.end();)
        it = it->second.first == section ? byText.erase(it) : std::next(it);
    // The list has its declared length from the start. With size 5 and three em elements, the last
    // two records stay default ones and still count.
    records[section].assign(static_cast<size_t>(size), EMOSTRUCT());
    int filled = 0;
    for (const rapidxml::xml_node<>* em = node->first_node("em"); em && filled < size;
         em = em->next_sibling()) {
        // Text between the elements is passed over without using up a position.
        if (em->type() != rapidxml::node_element)
            continue;
        EMOSTRUCT& record = records[section][static_cast<size_t>(filled)];
        const rapidxml::xml_attribute<>* id = em->first_attribute("id");
        record.id = id ? std::string(id->value(), id->value_size()) : std::string();
        record.text.assign(em->value(), em->value_size());
        // emplace doesn't replace an existing entry, so of two records with the same text the one
        // read first is found.
        byText.emplace(record.text, std::make_pair(section, filled));
        ++filled;
    }
}

EmoticonCache::EmoticonCache(const std::string& path) : m_impl(std::make_unique<Impl>())
{
    m_impl->load(path);
}

// Defined here because deleting Impl needs its complete type.
EmoticonCache::~EmoticonCache() = default;

EmoticonCache::EmoticonCache(const EmoticonCache& other) : m_impl(std::make_unique<Impl>(*other.m_impl)) {}

EmoticonCache& EmoticonCache::operator=(const EmoticonCache& other)
{
    // Copies into the existing Impl. Record pointers handed out before may be invalid afterwards,
    // since the lists can move.
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

const EMOSTRUCT* EmoticonCache::getClassicPtr() const
{
    return m_impl->first(kClassic);
}

const EMOSTRUCT* EmoticonCache::getOtherPtr() const
{
    return m_impl->first(kOther);
}

int EmoticonCache::getClassicCount() const
{
    return m_impl->count(kClassic);
}

int EmoticonCache::getOtherCount() const
{
    return m_impl->count(kOther);
}

const EMOSTRUCT* EmoticonCache::getEmoByIndex(int index) const
{
    if (index < 0)
        return nullptr;
    if (index < getClassicCount())
        return &m_impl->records[kClassic][static_cast<size_t>(index)];
    // With 92 classic records, index 95 becomes position 3 of the other section.
    index -= getClassicCount();
    if (index < getOtherCount())
        return &m_impl->records[kOther][static_cast<size_t>(index)];
    return nullptr;
}

std::string EmoticonCache::getPathFromId(const std::string& id) const
{
    // The id is not looked up, so an unknown one gives a path as well.
    return ":/Res/FaceMgr/em/" + id + ".png";
}

std::string EmoticonCache::getPathFromName(const std::string& text) const
{
    // The index gives section and position of the record, whose id then leads to the picture; an
    // unknown text gives an empty string.
    auto it = m_impl->byText.find(text);
    if (it == m_impl->byText.end())
        return std::string();
    const EMOSTRUCT& record = m_impl->records[it->second.first][static_cast<size_t>(it->second.second)];
    return RichTags::imageTag(getPathFromId(record.id));
}
