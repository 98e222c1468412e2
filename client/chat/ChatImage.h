#pragma once

#include <QSize>

class QImage;
class QString;

// The box that chat pictures are shown in.
constexpr QSize kChatImageBox(286, 250);

// Reads the picture at path (format from the content) into image, scaled
// down to fit kChatImageBox when it is larger either way, aspect ratio kept,
// within the caps of pictures read on the GUI thread; false when the file
// cannot be read as a picture or is over the caps.
bool loadChatImage(QImage& image, const QString& path);
