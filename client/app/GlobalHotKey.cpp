#include "client/app/GlobalHotKey.h"

#include "client/framework/UserFolders.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QSettings>

#include <memory>

namespace {

const int kShift = 4;
const int kControl = 2;
const int kAlt = 1;

std::unique_ptr<GlobalHotKey> g_hotKey;

} // namespace

GlobalHotKey* GlobalHotKey::instance(bool create)
{
    if (!g_hotKey && create)
        g_hotKey.reset(new GlobalHotKey());
    return g_hotKey.get();
}

GlobalHotKey::~GlobalHotKey() = default;

void GlobalHotKey::loadShortcut()
{
    GlobalHotKey* hotKey = instance(true);
    const QString file = QString::fromStdString(productSubDir("Shortcut", true).string()) + "/shortcut.ini";
    QString text = QSettings(file, QSettings::IniFormat).value("scrnShotShortCut").toString();
    if (text.isEmpty())
        text = QCoreApplication::translate("GlobalHotKey", "Ctrl+Alt+A");
    hotKey->registerShortcut(QKeySequence::fromString(text, QKeySequence::NativeText), false);
}

GlobalHotKey::HotKey GlobalHotKey::hotKeyOf(const QKeySequence& sequence)
{
    const int combination = sequence.isEmpty() ? 0 : sequence[0];
    const int modifiers = combination & int(Qt::KeyboardModifierMask);
    int flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kControl;
    if (modifiers & Qt::AltModifier)
        flags |= kAlt;
    const int mask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return HotKey(flags, combination & ~mask);
}

int GlobalHotKey::registerShortcut(const QKeySequence& sequence, bool suspended)
{
    if (sequence.isEmpty())
        return 0;
    const HotKey key = hotKeyOf(sequence);
    if (!grabKey(key))
        return 0;
    m_keys.insert(key, suspended);
    return 1;
}

bool GlobalHotKey::grabKey(const HotKey&)
{
    // System-wide keys need the X11 grab of the screenshot work; until it
    // exists every platform refuses, and the key stays unregistered.
    return false;
}
