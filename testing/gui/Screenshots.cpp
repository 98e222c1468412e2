#include "testing/gui/Screenshots.h"

#include "testing/gui/ProgramFolder.h"

#include <QDir>
#include <QImage>

namespace ovtest {

QString saveScreenshot(const QImage& image, const QString& name)
{
    const QString folder = buildFolder() + "/screenshots";
    if (!QDir().mkpath(folder))
        return QString();
    const QString path = folder + "/" + name + ".png";
    return image.save(path) ? path : QString();
}

} // namespace ovtest
