#pragma once

class QLabel;
class QString;
class QWidget;

// Text from other people and servers (names, signatures, titles, file names,
// server messages) shown as it stands. Qt takes a label's, a tool tip's or a
// message box's text for HTML when it looks like HTML, and its resource
// loader then opens whatever file an <img src> names.

// The label shows text literally.
void setPlainText(QLabel* label, const QString& text);

// A tool tip that shows text literally: the text itself unless Qt would
// read it as HTML, else the text escaped into a paragraph.
QString plainToolTip(const QString& text);
void setPlainToolTip(QWidget* widget, const QString& text);

// Every label under root (root included) whose text format is left
// automatic becomes plain; a label that shows HTML of our own says so.
void makeLabelsPlain(QWidget* root);
