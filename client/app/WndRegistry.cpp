/*
 * Keeps a list of windows by id and decides where the next one opens. add() takes the position
 * from the newest entry, and remove() keeps the size of the window that leaves. A window destroyed
 * without remove() leaves an entry whose pointer reads null: find() gives null for it, while
 * count() still includes it.
 */
#include "client/app/WndRegistry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

const QPoint kStep(20, 35);

// The window's rectangle outside minimised and maximised state.
QRect normalRect(const QWidget* wnd)
{
    const QRect normal = wnd->normalGeometry();
    return normal.isEmpty() ? wnd->geometry() : normal;
}

} // namespace

WndRegistry::WndRegistry() = default;

WndRegistry::~WndRegistry() = default;

WndRegistry::Entries::const_iterator WndRegistry::findEntry(const std::string& id) const
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&id](const std::unique_ptr<Entry>& entry) { return entry->id == id; });
}

QWidget* WndRegistry::find(const std::string& id) const
{
    const auto entry = findEntry(id);
    return entry == m_entries.end() ? nullptr : (*entry)->wnd.data();
}

void WndRegistry::add(const std::string& id, QWidget* wnd)
{
    const QWidget* last = m_entries.empty() ? nullptr : m_entries.back()->wnd.data();
    if (last) {
        QRect rect = normalRect(last);
        const QScreen* screen = QGuiApplication::primaryScreen();
        // With a screen bottom of 1039 and a window bottom of 1010, 1010 + 35 passes the edge, so
        // the new window lands at (20, 35).
        if (screen && screen->availableGeometry().bottom() < rect.bottom() + kStep.y())
            rect.moveTopLeft(QPoint(0, 0));
        // Without a default size only the position is set. Otherwise the new window copies the
        // newest one's size; the default itself applies only when there is no window to follow.
        if (!m_defaultSize.isValid())
            wnd->move(rect.topLeft() + kStep);
        else
            wnd->setGeometry(rect.translated(kStep));
    } else if (m_defaultSize.isValid()) {
        wnd->resize(m_defaultSize);
    }
    m_entries.push_back(std::make_unique<Entry>(Entry{id, wnd}));
}

bool WndRegistry::remove(const std::string& id)
{
    const auto entry = findEntry(id);
    if (entry == m_entries.end())
        return false;
    // Read before the entry is erased; if the window is already gone, the old default stays.
    if (const QWidget* wnd = (*entry)->wnd.data())
        m_defaultSize = normalRect(wnd).size();
    m_entries.erase(entry);
    return true;
}

bool WndRegistry::rename(const std::string& oldId, const std::string& newId)
{
    const auto entry = findEntry(oldId);
    // The entry keeps its place in the order. newId is not looked up, so the caller has to know
    // that it is free.
    if (entry == m_entries.end())
        return false;
    (*entry)->id = newId;
    return true;
}

void WndRegistry::setDefaultSize(const QSize& size)
{
    m_defaultSize = size;
}
