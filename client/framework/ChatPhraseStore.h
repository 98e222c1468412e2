#pragma once

#include <string>
#include <vector>

// The signed-in account's quick-reply phrases and the one marked as selected,
// kept in its "reply.ini". Texts and the path are UTF-8 byte strings; a phrase
// never holds a carriage return. Every change writes the whole file anew and
// renames it over the old one, so the file is always one or the other whole;
// an operation that returns bool reports that write, and a refused one (a
// position not below the count, compared unsigned) changes and writes nothing.
// GUI thread.
class ChatPhraseStore {
public:
    // The one store of the process; empty path and list, nothing selected.
    static ChatPhraseStore* instance();

    // Takes the path (UTF-8, else from the Chinese code page) and loads the
    // file; a missing or unreadable file leaves list and selection as they
    // were. Null: nothing. A path of more than 259 characters is refused.
    void open(const char* path);
    // The session ended: back to no path, no phrases, nothing selected, so
    // the next account's open starts as the first one did.
    void close();

    // Appends the text up to its first carriage return; its position, or -1
    // for null text. The save's result is not reported.
    int add(const char* text);
    // Replaces the phrase by the text up to its first carriage return; null
    // text removes it.
    bool replace(int pos, const char* text);
    // The selection stays on the same position (the new last one when the
    // last was removed) or moves down with its phrase.
    bool remove(int pos);
    // Exchange with the neighbour; the selection follows the phrase.
    bool moveUp(int pos);
    bool moveDown(int pos);
    // False when already selected.
    bool select(int pos);

    int selectedIndex() const { return m_selected; }
    const std::vector<std::string>& phrases() const { return m_phrases; }

private:
    ChatPhraseStore() = default;

    bool swap(unsigned i, unsigned j);
    bool load();
    bool save() const;

    std::string m_path;
    std::vector<std::string> m_phrases;
    int m_selected = -1;
};
