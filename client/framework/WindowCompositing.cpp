/*
 * Queries the compositing manager only where Qt runs on X11.
 */
#include "client/framework/WindowCompositing.h"

#include <QX11Info>

bool windowCompositing()
{
    if (!QX11Info::isPlatformX11())
        return true;
    return QX11Info::isCompositingManagerRunning();
}
