#include "client/framework/Menu.h"

#include "client/framework/WindowCompositing.h"

#include <QEvent>

namespace {

// The first native menu window of the process gets the system's drop shadow.
bool g_shadowHintCleared = false;

} // namespace

Menu::Menu(QWidget* parent) : QMenu(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Without compositing the band would show black; the menu stays square.
    setAttribute(Qt::WA_TranslucentBackground, windowCompositing());
}

bool Menu::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange && !g_shadowHintCleared) {
        g_shadowHintCleared = true;
        setWindowFlags(windowFlags() & ~Qt::NoDropShadowWindowHint);
    }
    return QMenu::event(event);
}
