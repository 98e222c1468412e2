#include "client/framework/WidgetHelpers.h"

#include <QFont>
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
