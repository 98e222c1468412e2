#pragma once

class QPainter;
class QString;

// The name line of an attachment card: the part before the last dot elided at
// the right to width less the extension's width, then "." and the extension
// (none for a name without a dot); drawn with its baseline at y.
void drawAttachmentName(QPainter& painter, int x, int y, const QString& name, int width);
