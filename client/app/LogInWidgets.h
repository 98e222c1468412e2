#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Widgets that the login window's pages place at fixed points.

// A label showing the picture, sized to it, at the point.
QLabel* loginIconLabel(QWidget* parent, const char* picture, const QPoint& at);
// A push button with the object name and text; auto-default off.
QPushButton* loginButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry);
// A line field with the placeholder; with a pattern, a case-sensitive
// regular-expression validator over it.
QLineEdit* loginField(QWidget* parent, const QRect& geometry, const QString& placeholder,
                      const QString& pattern = QString());
