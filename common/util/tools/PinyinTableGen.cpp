// Build-time generator of the pinyin table: reads the Unihan readings that
// Debian's unicode-data package ships (/usr/share/unicode/Unihan_Readings.txt,
// bzip2-compressed there; a plain file or the Unihan.zip archive also work)
// and writes a C++ source with one entry per code point U+4E00..U+9FA5.
//
// An entry lists readings separated by ",", each as lower-case letters and a
// tone digit (5 for the neutral tone; ü written "u:", ê "e^"). The first is
// the kMandarin reading (the most customary one); further readings follow
// from kTGHZ2013, kXHC1983 and kHanyuPinyin, without repeats, at most 8.
// Code points without any Mandarin reading in the data get an empty entry.
//
// Usage: PinyinTableGen <Unihan_Readings.txt[.bz2] | Unihan.zip> <output.cpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned kFirst = 0x4E00;
constexpr unsigned kLast = 0x9FA5;
constexpr size_t kMaxReadings = 8;
constexpr size_t kMinimumCovered = 20000;

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string readerCommand(const std::string& source)
{
    if (endsWith(source, ".bz2"))
        return "bzip2 -dc '" + source + "'";
    if (endsWith(source, ".zip"))
        return "unzip -p '" + source + "' Unihan_Readings.txt";
    return "cat '" + source + "'";
}

char32_t nextCodePoint(const std::string& s, size_t& i)
{
    const auto lead = static_cast<unsigned char>(s[i++]);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (; extra > 0 && i < s.size(); --extra)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

struct Letter {
    const char* text;
    int tone;
};

// Marked vowels and syllabic consonants.
const std::map<char32_t, Letter>& markedLetters()
{
    static const std::map<char32_t, Letter> letters = {
        {U'ā', {"a", 1}},  {U'á', {"a", 2}},  {U'ǎ', {"a", 3}},  {U'à', {"a", 4}},  {U'ē', {"e", 1}},
        {U'é', {"e", 2}},  {U'ě', {"e", 3}},  {U'è', {"e", 4}},  {U'ī', {"i", 1}},  {U'í', {"i", 2}},
        {U'ǐ', {"i", 3}},  {U'ì', {"i", 4}},  {U'ō', {"o", 1}},  {U'ó', {"o", 2}},  {U'ǒ', {"o", 3}},
        {U'ò', {"o", 4}},  {U'ū', {"u", 1}},  {U'ú', {"u", 2}},  {U'ǔ', {"u", 3}},  {U'ù', {"u", 4}},
        {U'ǖ', {"u:", 1}}, {U'ǘ', {"u:", 2}}, {U'ǚ', {"u:", 3}}, {U'ǜ', {"u:", 4}}, {U'ü', {"u:", 0}},
        {U'ê', {"e^", 0}}, {U'ế', {"e^", 2}}, {U'ề', {"e^", 4}}, {U'ḿ', {"m", 2}},  {U'ń', {"n", 2}},
        {U'ň', {"n", 3}},  {U'ǹ', {"n", 4}},
    };
    return letters;
}

int combiningTone(char32_t cp)
{
    switch (cp) {
    case 0x0304:
        return 1;
    case 0x0301:
        return 2;
    case 0x030C:
        return 3;
    case 0x0300:
        return 4;
    default:
        return 0;
    }
}

// "zhōng" -> "zhong1", "le" -> "le5"; "" when a letter is not understood.
std::string numbered(const std::string& syllable)
{
    std::string out;
    int tone = 0;
    for (size_t i = 0; i < syllable.size();) {
        const char32_t cp = nextCodePoint(syllable, i);
        if (cp >= 'a' && cp <= 'z') {
            out += static_cast<char>(cp);
        } else if (cp >= 'A' && cp <= 'Z') {
            out += static_cast<char>(cp - 'A' + 'a');
        } else if (const int t = combiningTone(cp)) {
            tone = t;
        } else {
            const auto it = markedLetters().find(cp);
            if (it == markedLetters().end())
                return {};
            out += it->second.text;
            if (it->second.tone)
                tone = it->second.tone;
        }
    }
    if (out.empty())
        return {};
    return out + std::to_string(tone == 0 ? 5 : tone);
}

std::vector<std::string> splitAny(const std::string& s, const std::string& separators)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (separators.find(c) != std::string::npos) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The readings of one field value, in order. Dictionary fields carry
// "location:reading[,reading]" items; kMandarin carries plain readings.
std::vector<std::string> readingsOf(const std::string& value)
{
    std::vector<std::string> readings;
    for (const std::string& item : splitAny(value, " ")) {
        const auto colon = item.find(':');
        const std::string text = colon == std::string::npos ? item : item.substr(colon + 1);
        for (const std::string& reading : splitAny(text, ","))
            readings.push_back(reading);
    }
    return readings;
}

struct Entry {
    std::map<std::string, std::string> fields;
};

std::string entryText(const Entry& entry, unsigned cp)
{
    static const char* const order[] = {"kMandarin", "kTGHZ2013", "kXHC1983", "kHanyuPinyin"};
    std::vector<std::string> readings;
    for (const char* field : order) {
        const auto it = entry.fields.find(field);
        if (it == entry.fields.end())
            continue;
        for (const std::string& reading : readingsOf(it->second)) {
            const std::string n = numbered(reading);
            if (n.empty()) {
                std::cerr << "PinyinTableGen: U+" << std::hex << cp << std::dec << ": unknown reading "
                          << reading << "\n";
                continue;
            }
            bool seen = false;
            for (const std::string& r : readings)
                seen = seen || r == n;
            if (!seen && readings.size() < kMaxReadings)
                readings.push_back(n);
        }
    }
    std::string text;
    for (const std::string& r : readings)
        text += (text.empty() ? "" : ",") + r;
    return text;
}

bool loadEntries(const std::string& source, std::map<unsigned, Entry>& entries)
{
    const std::string command = readerCommand(source);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return false;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) {
        line += buffer;
        if (line.empty() || line.back() != '\n')
            continue;
        line.pop_back();
        if (line.rfind("U+", 0) == 0) {
            const auto tab1 = line.find('\t');
            const auto tab2 = line.find('\t', tab1 + 1);
            if (tab1 != std::string::npos && tab2 != std::string::npos) {
                const unsigned cp = std::strtoul(line.c_str() + 2, nullptr, 16);
                if (cp >= kFirst && cp <= kLast)
                    entries[cp].fields[line.substr(tab1 + 1, tab2 - tab1 - 1)] = line.substr(tab2 + 1);
            }
        }
        line.clear();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: PinyinTableGen <Unihan readings> <output.cpp>\n";
        return 2;
    }
    std::map<unsigned, Entry> entries;
    if (!loadEntries(argv[1], entries)) {
        std::cerr << "PinyinTableGen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    std::ostringstream offsets;
    size_t offset = 0;
    size_t covered = 0;
    for (unsigned cp = kFirst; cp <= kLast; ++cp) {
        const auto it = entries.find(cp);
        const std::string entry = it == entries.end() ? std::string() : entryText(it->second, cp);
        covered += entry.empty() ? 0 : 1;
        offsets << offset << ((cp - kFirst) % 16 == 15 ? ",\n" : ",");
        text << "    \"" << entry << "\\0\"\n";
        offset += entry.size() + 1;
    }
    if (covered < kMinimumCovered) {
        std::cerr << "PinyinTableGen: only " << covered << " readings found in " << argv[1] << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::trunc);
    out << "// Generated by PinyinTableGen from the Unihan readings; do not edit.\n"
        << "#include \"common/util/PinyinTable_p.h\"\n\n"
        << "namespace OHelper {\nnamespace detail {\n\n"
        << "const char kPinyinText[] =\n"
        << text.str() << "    ;\n\n"
        << "const uint32_t kPinyinOffsets[kPinyinCount] = {\n"
        << offsets.str() << "};\n\n"
        << "}  // namespace detail\n}  // namespace OHelper\n";
    out.close();
    if (!out) {
        std::cerr << "PinyinTableGen: cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cerr << "PinyinTableGen: " << covered << " of " << (kLast - kFirst + 1)
              << " code points have readings\n";
    return 0;
}
