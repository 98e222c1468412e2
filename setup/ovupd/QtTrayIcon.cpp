/*
 * Shows a Qt tray icon and turns its activation into a message posted to the window.
 */
#include "setup/ovupd/QtTrayIcon.h"

#include "setup/dx/dxBitmap.h"
#include "setup/dx/dxUser.h"

#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>

QtTrayIcon::QtTrayIcon() = default;

QtTrayIcon::~QtTrayIcon() = default;

bool QtTrayIcon::Add(dxHwnd window, const std::wstring& tip, uint32_t callbackMessage, const dxBitmap* icon)
{
    // One object adds one icon: a second Add fails, as does one without a tray.
    if (m_icon || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon = std::make_unique<QSystemTrayIcon>();
    if (icon && !icon->IsNull()) {
        const QImage image(reinterpret_cast<const uchar*>(icon->pixels.data()), icon->width, icon->height,
                           icon->width * 4, QImage::Format_ARGB32_Premultiplied);
        // The QImage only wraps the bitmap's pixels, so copy gives the icon its own.
        m_icon->setIcon(QIcon(QPixmap::fromImage(image.copy())));
    }
    m_icon->setToolTip(QString::fromStdWString(tip.substr(0, 127)));
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, [window, callbackMessage](auto reason) {
        // Other activation reasons, such as a double click or the context menu, post nothing.
        if (reason == QSystemTrayIcon::Trigger)
            dxUser::PostMessage(window, callbackMessage, 0, kLeftButtonUp);
    });
    m_icon->show();
    return true;
}
