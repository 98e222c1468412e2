#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QPoint>

class QWidget;

namespace atttest {

// A progress report as the core's file events bring it.
void report(int fileId, const std::string& transId, int state, double percent);
// Delivers the queued reports and signals to the widget.
void deliver(QWidget* widget);
// A mouse event sent straight to the widget.
void mouse(QWidget* widget, int type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons);
// A file of that many bytes; sizes beyond the content are sparse.
std::string sparseFile(const std::string& path, qint64 size);

} // namespace atttest
