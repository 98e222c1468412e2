#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Keeps at most one window per key (the decimal text of a 64-bit id) for one
// kind of window and places each new one in a cascade, 20 pixels right of and
// 35 below the window registered last; after the last one closed, the next
// takes its size. Windows are not owned. GUI thread.
class CardWndRegistry {
public:
    enum Kind { PersonalCards, OrgCards, RosterRequests, KindCount };

    // With create, a missing registry is made; without, null while none exists.
    static CardWndRegistry* instance(Kind kind, bool create);
    // "%llu" of the id.
    static std::string key(uint64_t id);

    void registerCardWnd(const std::string& key, QWidget* wnd);
    QWidget* findCardWnd(const std::string& key) const;
    // False when no entry has the key; otherwise the window's normal size is
    // kept for the next window.
    bool unregisterCardWnd(const std::string& key);

    QSize lastClosedSize() const { return m_lastClosed; }

private:
    void place(QWidget* wnd) const;

    std::vector<std::pair<std::string, QPointer<QWidget>>> m_entries;
    QSize m_lastClosed{-1, -1};
};
