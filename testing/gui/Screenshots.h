#pragma once

#include <QString>

class QImage;
class QRect;

namespace ovtest {

// Saves a picture for review as <build>/screenshots/<name>.png (the build
// folder that ctest names in ORVAN_TEST_BINARY_DIR, else the working folder);
// the path, empty when it could not be written.
QString saveScreenshot(const QImage& image, const QString& name);

// What the primary screen shows in the area (desktop coordinates).
QImage grabScreen(const QRect& area);

} // namespace ovtest
