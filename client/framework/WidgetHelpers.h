#pragma once

#include <QtGlobal>

class QFont;
class QImage;
class QMimeData;
class QObject;
class QPixmap;
class QString;
class QWidget;

// A font of that family and point size, default weight, not italic: every
// window and view that paints text makes its fonts here.
QFont makeFont(const QString& family, int pointSize);

// The root of the object's parent chain as a widget; null for null and when
// the root is no widget.
QWidget* topLevelWidgetOf(QObject* object);

// The picture at a resource path for a screen of that pixel ratio: its "@2x"
// twin (path ending in "@2x.png") above ratio 1 when the pack has one, else
// the picture itself; null when neither loads.
QPixmap loadPicture(const QString& path, qreal ratio);

// True when one of the dragged or pasted addresses names an existing file.
bool hasExistingFile(const QMimeData* data);

// Connects the receiver's slots named on_<child>_<signal> to the signals of
// its children of those names, as QMetaObject::connectSlotsByName does, but
// passes over the slots whose child is missing: a form may lack controls
// that its window's base class serves.
void connectSlotsOfPresentChildren(QObject* receiver);
