#include "testing/gui/Screenshots.h"

#include <QDir>
#include <QImage>

#include <cstdlib>

namespace ovtest {

QString saveScreenshot(const QImage& image, const QString& name)
{
    const char* build = std::getenv("ORVAN_TEST_BINARY_DIR");
    const QString folder = QString::fromLocal8Bit(build ? build : ".") + "/screenshots";
    if (!QDir().mkpath(folder))
        return QString();
    const QString path = folder + "/" + name + ".png";
    return image.save(path) ? path : QString();
}

} // namespace ovtest
