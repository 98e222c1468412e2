#pragma once

class QImage;
class QString;

// Reads the picture at path (format from the content) into image, scaled
// down to fit 286 x 250 when it is larger either way, aspect ratio kept;
// false when the file cannot be read as a picture.
bool loadChatImage(QImage& image, const QString& path);
