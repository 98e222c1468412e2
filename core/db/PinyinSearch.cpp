#include "core/db/PinyinSearch.h"

#include "common/util/OHelperPinyin.h"
#include "common/util/OHelperString.h"

#include <algorithm>
#include <set>

namespace {

struct RankedMatch {
    unsigned id;
    size_t position;
    std::string pinyin;
};

// Position ascending, then the full pinyin of the stored name.
void appendRanked(std::vector<RankedMatch>& matches, std::vector<unsigned>& out)
{
    std::sort(matches.begin(), matches.end(), [](const RankedMatch& a, const RankedMatch& b) {
        if (a.position != b.position)
            return a.position < b.position;
        return a.pinyin < b.pinyin;
    });
    for (const auto& m : matches)
        out.push_back(m.id);
}

std::string pinyinOf(const std::string& name)
{
    std::string out;
    OHelper::GetPinyin(name, out);
    return out;
}

} // namespace

std::string PinyinSearch::FullKey(const std::string& name)
{
    return OHelper::ToLower(pinyinOf(name));
}

std::string PinyinSearch::InitialsKey(const std::string& name)
{
    std::string out;
    OHelper::GetPinyinInitials(name, out);
    return OHelper::ToLower(out);
}

void PinyinSearch::Add(unsigned id, const std::string& name)
{
    names[id] = name;
    fullIndex.Erase(id);
    initialsIndex.Erase(id);
    const std::string full = FullKey(name);
    if (full.empty())
        return;
    fullIndex.Insert(full, id);
    const std::string initials = InitialsKey(name);
    if (initials.size() > 1)
        initialsIndex.Insert(initials, id);
}

void PinyinSearch::Remove(unsigned id)
{
    names.erase(id);
    fullIndex.Erase(id);
    initialsIndex.Erase(id);
}

void PinyinSearch::Clear()
{
    names.clear();
    fullIndex.Clear();
    initialsIndex.Clear();
}

std::vector<unsigned> PinyinSearch::Search(const std::string& query) const
{
    std::vector<unsigned> result;
    std::set<unsigned> seen;

    std::vector<RankedMatch> byName;
    for (const auto& [id, name] : names) {
        const size_t at = name.find(query);
        if (at == std::string::npos)
            continue;
        seen.insert(id);
        byName.push_back({id, at, pinyinOf(name)});
    }
    appendRanked(byName, result);

    if (!OHelper::IsAllLetters(query))
        return result;
    const std::string lower = OHelper::ToLower(query);
    if (lower.empty())
        return result;

    std::vector<RankedMatch> byPinyin;
    auto collect = [&](const PinyinKeyIndex& index) {
        for (const auto& m : index.Find(lower)) {
            if (!seen.insert(m.id).second)
                continue;
            auto name = names.find(m.id);
            byPinyin.push_back(
                {m.id, m.position, name == names.end() ? std::string() : pinyinOf(name->second)});
        }
    };
    collect(initialsIndex);
    if (lower.size() > 1)
        collect(fullIndex);
    appendRanked(byPinyin, result);
    return result;
}
