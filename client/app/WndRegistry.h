#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// The open windows of one kind by id, oldest first, at most one window for an
// id when callers look before they add. New windows are placed in a cascade
// from the newest one; a window closed last leaves its size as the default of
// the next. The windows are not owned: each removes itself when destroyed.
class WndRegistry {
public:
    WndRegistry();
    ~WndRegistry();

    QWidget* find(const std::string& id) const;
    // Places the window (20 right and 35 down from the newest window, from
    // the screen's top left corner when that would pass the bottom of the
    // screen) and adds it.
    void add(const std::string& id, QWidget* wnd);
    // False when no window has that id.
    bool remove(const std::string& id);
    void setDefaultSize(const QSize& size);
    const QSize& defaultSize() const { return m_defaultSize; }
    size_t count() const { return m_entries.size(); }

protected:
    bool rename(const std::string& oldId, const std::string& newId);

private:
    struct Entry {
        std::string id;
        QPointer<QWidget> wnd;
    };
    using Entries = std::vector<std::unique_ptr<Entry>>;
    Entries::const_iterator findEntry(const std::string& id) const;

    Entries m_entries;
    QSize m_defaultSize;
};
