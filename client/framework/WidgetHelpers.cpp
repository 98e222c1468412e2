#include "client/framework/WidgetHelpers.h"

#include <QFont>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

QFont makeFont(const QString& family, int pointSize)
{
    return QFont(family, pointSize, QFont::Normal, false);
}

QWidget* topLevelWidgetOf(QObject* object)
{
    if (!object)
        return nullptr;
    while (object->parent())
        object = object->parent();
    return qobject_cast<QWidget*>(object);
}

QPixmap loadPicture(const QString& path, qreal ratio)
{
    if (ratio > 1 && path.endsWith(QLatin1String(".png"))) {
        QPixmap twice(path.left(path.size() - 4) + QLatin1String("@2x.png"));
        if (!twice.isNull()) {
            twice.setDevicePixelRatio(2);
            return twice;
        }
    }
    return QPixmap(path);
}

QImage readPictureFile(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}
