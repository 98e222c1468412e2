#pragma once

class QFont;
class QObject;
class QString;
class QWidget;

// A font of that family and point size, default weight, not italic: every
// window and view that paints text makes its fonts here.
QFont makeFont(const QString& family, int pointSize);

// The root of the object's parent chain as a widget; null for null and when
// the root is no widget.
QWidget* topLevelWidgetOf(QObject* object);
