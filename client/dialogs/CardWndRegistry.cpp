#include "client/dialogs/CardWndRegistry.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace {

std::unique_ptr<CardWndRegistry> g_registries[CardWndRegistry::KindCount];

const QPoint kCascade(20, 35);

} // namespace

CardWndRegistry* CardWndRegistry::instance(Kind kind, bool create)
{
    std::unique_ptr<CardWndRegistry>& registry = g_registries[kind];
    if (!registry && create)
        registry = std::make_unique<CardWndRegistry>();
    return registry.get();
}

std::string CardWndRegistry::key(uint64_t id)
{
    return std::to_string(static_cast<unsigned long long>(id));
}

void CardWndRegistry::registerCardWnd(const std::string& key, QWidget* wnd)
{
    place(wnd);
    m_entries.emplace_back(key, wnd);
}

void CardWndRegistry::place(QWidget* wnd) const
{
    const bool noClosedSize = m_lastClosed.isEmpty();
    QWidget* previous = m_entries.empty() ? nullptr : m_entries.back().second.data();
    if (!previous) {
        if (!noClosedSize)
            wnd->resize(m_lastClosed);
        return;
    }
    QRect r = previous->normalGeometry();
    if (!r.isValid())
        r = previous->geometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && r.bottom() + kCascade.y() > screen->availableGeometry().bottom())
        r.moveTo(0, 0);
    if (noClosedSize)
        wnd->move(r.topLeft() + kCascade);
    else
        wnd->setGeometry(r.translated(kCascade));
}

QWidget* CardWndRegistry::findCardWnd(const std::string& key) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == key)
            return entry.second.data();
    }
    return nullptr;
}

bool CardWndRegistry::unregisterCardWnd(const std::string& key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first != key)
            continue;
        if (QWidget* wnd = it->second.data()) {
            const QRect normal = wnd->normalGeometry();
            m_lastClosed = normal.isValid() ? normal.size() : wnd->size();
        }
        m_entries.erase(it);
        return true;
    }
    return false;
}
