/*
 * Keeps a list of phrases and a selected position in memory and mirrors them in one file. Opening
 * loads the file through a map sorted by the section numbers; each accepted edit changes the list,
 * adjusts the selection and then saves everything anew. A failed save does not undo the edit in
 * memory. The file is made of line pairs, a bracketed section line and then its value, which is
 * why no phrase may contain a carriage return.
 */
#include "client/framework/ChatPhraseStore.h"

#include "common/util/FsOperations.h"

#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kMaxPathChars = 259;
const char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kSelectedSection[] = "[selected]";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Lead bytes announce their group's length; every following byte of a group
// has its high bit set. A continuation byte in lead position fails.
bool looksLikeUtf8(const char* text)
{
    // Unsigned, since the comparisons with 0x80 and above would fail for a signed char.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int follow = 0;
        if (*p >= 0xF0)
            follow = 3;
        else if (*p >= 0xE0)
            follow = 2;
        else if (*p >= 0xC0)
            follow = 1;
        else if (*p >= 0x80)
            return false;
        ++p;
        for (; follow > 0; --follow, ++p) {
            // The closing zero has no high bit, so a group cut off by the end of the text fails
            // here before anything past it is read.
            if (!(*p & 0x80))
                return false;
        }
    }
    return true;
}

std::string toUtf8Path(const char* path)
{
    if (looksLikeUtf8(path))
        return path;
    QTextCodec* chinese = QTextCodec::codecForName("GBK");
    // Without the codec the bytes are used as they came.
    return chinese ? chinese->toUnicode(path).toUtf8().toStdString() : std::string(path);
}

// The text up to its first carriage return.
std::string firstLine(const char* text)
{
    std::string line(text);
    const size_t cr = line.find('\r');
    return cr == std::string::npos ? line : line.substr(0, cr);
}

// A sign and the leading digits, as atoi reads them, held to 32 bits.
int leadingNumber(const std::string& text)
{
    // Text without digits gives 0.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// Bytes up to the next carriage return, whose following byte is dropped; the
// end of the file ends a line too. Empty at the end.
std::string readLine(std::FILE* file)
{
    std::string line;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\r') {
            // The byte after the carriage return is taken to be the line feed. An empty line and
            // the end of the file look the same to the caller.
            std::fgetc(file);
            break;
        }
        line += char(c);
    }
    return line;
}

// The text goes into a new file beside the old one, which the rename then
// replaces at once: a program ended while writing leaves the old file or the
// new one, never a part. The new file keeps the old one's permissions.
bool replaceFile(const std::string& path, const std::string& text)
{
    struct stat old {};
    // A file that does not exist yet gets 0600, readable and writable by its owner only.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0600;
    const std::string part = OHelper::fs::partial_path(path);
    // O_EXCL makes the open fail if the name is already taken, so an existing file is never
    // written into.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        // One write may take only part of the text, so the loop goes on from what was written, and
        // an interrupted call is repeated.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // The data is synced before the rename, so the final name does not come to stand for contents
    // still unwritten.
    const bool whole = written == text.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released on every path.
    if (::close(fd) != 0 || !whole || ::rename(part.c_str(), path.c_str()) != 0) {
        ::unlink(part.c_str());
        return false;
    }
    return true;
}

} // namespace

ChatPhraseStore* ChatPhraseStore::instance()
{
    static ChatPhraseStore store;
    return &store;
}

void ChatPhraseStore::close()
{
    m_path.clear();
    m_phrases.clear();
    m_selected = -1;
}

void ChatPhraseStore::open(const char* path)
{
    if (!path)
        return;
    const std::string converted = toUtf8Path(path);
    // Counted in UTF-16 units after conversion, not in bytes.
    if (QString::fromUtf8(converted.c_str()).size() > kMaxPathChars)
        return;
    // Kept even if loading fails, so the first change creates a missing file.
    m_path = converted;
    load();
}

int ChatPhraseStore::add(const char* text)
{
    if (!text)
        return -1;
    m_phrases.push_back(firstLine(text));
    save();
    return int(m_phrases.size()) - 1;
}

bool ChatPhraseStore::replace(int pos, const char* text)
{
    // A negative position turns into a huge unsigned number and is refused by the same test.
    if (unsigned(pos) >= m_phrases.size())
        return false;
    if (!text)
        return remove(pos);
    m_phrases[pos] = firstLine(text);
    return save();
}

bool ChatPhraseStore::remove(int pos)
{
    if (unsigned(pos) >= m_phrases.size())
        return false;
    m_phrases.erase(m_phrases.begin() + pos);
    const int count = int(m_phrases.size());
    // With three phrases and position 2 selected, removing 2 selects 1, and removing 0 also makes
    // it 1. Removing the only phrase leaves -1, nothing selected.
    if (m_selected == pos && m_selected >= count)
        m_selected = count - 1;
    else if (m_selected > pos)
        --m_selected;
    return save();
}

bool ChatPhraseStore::moveUp(int pos)
{
    if (pos == 0)
        return false;
    return swap(unsigned(pos), unsigned(pos) - 1);
}

bool ChatPhraseStore::moveDown(int pos)
{
    // For -1 the neighbour wraps round to 0, but swap still refuses because the position itself is
    // out of range.
    return swap(unsigned(pos), unsigned(pos) + 1);
}

bool ChatPhraseStore::swap(unsigned i, unsigned j)
{
    if (i == j || i >= m_phrases.size() || j >= m_phrases.size())
        return false;
    // An unset selection, -1, becomes the largest unsigned value and so matches neither position.
    if (unsigned(m_selected) == i)
        m_selected = int(j);
    else if (unsigned(m_selected) == j)
        m_selected = int(i);
    std::swap(m_phrases[i], m_phrases[j]);
    return save();
}

bool ChatPhraseStore::select(int pos)
{
    if (pos == m_selected || unsigned(pos) >= m_phrases.size())
        return false;
    m_selected = pos;
    return save();
}

bool ChatPhraseStore::load()
{
    File file(std::fopen(m_path.c_str(), "rb"));
    if (!file)
        return false;
    char mark[3] = {};
    // Without the mark, or with fewer than three bytes, reading starts again from the beginning so
    // that no text is lost.
    if (std::fread(mark, 1, 3, file.get()) != 3 || std::string(mark, 3) != kByteOrderMark)
        std::rewind(file.get());
    int selected = m_selected;
    // Sorted by number, so section 2 comes before 10 whatever their order in the file. Gaps close
    // up: 0, 2 and 5 become positions 0, 1 and 2. Of two equal numbers the first one read stays.
    std::map<int, std::string> byKey;
    for (std::string line = readLine(file.get()); !line.empty(); line = readLine(file.get())) {
        const std::string next = readLine(file.get());
        // A stored empty phrase still has its "v=", so only a blank line or the end of the file
        // stops the loop here.
        if (next.empty())
            break;
        if (line == kSelectedSection) {
            // Skips the three characters of "id="; the minimum keeps substr from throwing on a
            // shorter line.
            selected = leadingNumber(next.substr(std::min<size_t>(3, next.size())));
            continue;
        }
        // Drops the first and last character, so "[12]" gives 12; a line of two characters or
        // fewer gives number 0.
        const std::string key = line.size() > 2 ? line.substr(1, line.size() - 2) : std::string();
        byKey.emplace(leadingNumber(key), next.substr(std::min<size_t>(2, next.size())));
    }
    m_phrases.clear();
    for (auto& pair : byKey)
        m_phrases.push_back(std::move(pair.second));
    // A position outside the loaded list becomes -1, nothing selected.
    m_selected = unsigned(selected) >= m_phrases.size() ? -1 : selected;
    return true;
}

bool ChatPhraseStore::save() const
{
    if (m_path.empty())
        return false;
    std::string text = kByteOrderMark;
    text += std::string(kSelectedSection) + "\r\n";
    // No selection, -1, is written as 4294967295. Reading holds that to INT_MAX, which is past the
    // end of the list, so load turns it back into -1.
    text += "id=" + std::to_string(unsigned(m_selected)) + "\r\n";
    for (size_t i = 0; i < m_phrases.size(); ++i)
        text += "[" + std::to_string(i) + "]\r\nv=" + m_phrases[i] + "\r\n";
    return replaceFile(m_path, text);
}
