#pragma once

#include <Qt>

class QLabel;
class QString;
class QStringList;
class QWidget;

namespace ovtest {

// What the user reads where Qt shows a text: the text itself when Qt takes it
// as plain, else the text of the HTML it renders (read without loading any
// picture the HTML names). A tool tip is shown as an automatic label is.
QString shownText(const QString& text, Qt::TextFormat format);
QString shownText(const QLabel* label);
QString shownToolTip(const QWidget* widget);

// True when Qt would render the text as HTML in that format.
bool rendersAsHtml(const QString& text, Qt::TextFormat format);

} // namespace ovtest

namespace ovtest {

// Every text a window shows, read as the user sees it: labels and tool tips
// as rendered, buttons, line edits, the window title, documents as plain
// text and what the delegates of item views paint for each row.
QStringList shownTexts(const QWidget* window);
// True when one of the window's shown texts holds the text as it stands.
bool showsLiterally(const QWidget* window, const QString& text);
// What the window gets wrong with a text from outside: a label or tool tip
// that holds the text but renders it as HTML, a label rendering a picture, a
// text edit taking HTML whose document is not of the class that guards its
// loads, or a picture in an input that it does not hold (it would be sent).
QStringList outsideTextFaults(const QWidget* window, const QString& text);

} // namespace ovtest
