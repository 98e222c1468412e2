#pragma once

class QPainter;

// The upload bar of an attachment card: 86 x 5 pixels at (x, y), grey with
// the done share (percent of 100) in blue from the left.
void drawAttachmentProgress(QPainter& painter, int x, int y, int percent);
