#pragma once

#include <QMap>
#include <QObject>
#include <QPair>

class QKeySequence;

// The screenshot hot key, registered system-wide once per process from the
// user's "shortcut.ini" (default Ctrl+Alt+A). Keys are kept as (modifier
// flags, key code) pairs with the flags shift 4, control 2, alt 1; the Meta
// key takes no part.
class GlobalHotKey : public QObject {
public:
    using HotKey = QPair<int, int>;

    // Created on the first call that allows it; lives until the process ends.
    static GlobalHotKey* instance(bool create);
    ~GlobalHotKey() override;

    // Reads and registers the screenshot key; once, while the application starts.
    static void loadShortcut();
    // The hot key of the sequence's first combination.
    static HotKey hotKeyOf(const QKeySequence& sequence);
    // Registers the first combination of the sequence; non-zero on success,
    // 0 when the sequence is empty or the platform refuses the key.
    int registerShortcut(const QKeySequence& sequence, bool suspended);
    // The registered keys and whether each is suspended.
    const QMap<HotKey, bool>& registeredKeys() const { return m_keys; }

private:
    GlobalHotKey() = default;
    static bool grabKey(const HotKey& key);

    QMap<HotKey, bool> m_keys;
};
