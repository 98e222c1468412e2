/*
 * Writes pictures as PNG files below the build folder and grabs parts of the primary screen.
 */
#include "testing/gui/Screenshots.h"

#include "testing/gui/ProgramFolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace ovtest {

QString saveScreenshot(const QImage& image, const QString& name)
{
    const QString folder = buildFolder() + "/screenshots";
    if (!QDir().mkpath(folder))
        return QString();
    const QString path = folder + "/" + name + ".png";
    // The suffix chooses the format; a picture saved earlier under the same name is replaced.
    return image.save(path) ? path : QString();
}

QImage grabScreen(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

} // namespace ovtest
