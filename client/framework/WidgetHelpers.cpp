/*
 * Small independent helpers for Qt widgets: fonts, pictures for dense screens, the root widget,
 * dropped files and connecting slots by name. They keep no state between calls.
 */
#include "client/framework/WidgetHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMetaMethod>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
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

void connectSlotsOfPresentChildren(QObject* receiver)
{
    const QMetaObject* meta = receiver->metaObject();
    const QList<QObject*> children = receiver->findChildren<QObject*>();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod slot = meta->method(i);
        const QByteArray signature = slot.methodSignature();
        if (!signature.startsWith("on_"))
            continue;
        for (QObject* child : children) {
            // For a child "ok", the slot "on_ok_clicked()" leaves "clicked()", which must match a
            // signal's full signature.
            const QByteArray prefix = "on_" + child->objectName().toLatin1() + '_';
            if (child->objectName().isEmpty() || !signature.startsWith(prefix))
                continue;
            const int signal = child->metaObject()->indexOfSignal(signature.mid(prefix.size()));
            // A child "a" also fits the prefix of "on_a_b_clicked()", but has no signal
            // "b_clicked()", so the search goes on to "a_b". The first child with the signal ends
            // it.
            if (signal >= 0) {
                QObject::connect(child, child->metaObject()->method(signal), receiver, slot);
                break;
            }
        }
    }
}

bool hasExistingFile(const QMimeData* data)
{
    for (const QUrl& url : data->urls()) {
        // A non-local address gives an empty path, which is no file; folders do not count either.
        if (QFileInfo(QDir::toNativeSeparators(url.toLocalFile())).isFile())
            return true;
    }
    return false;
}
