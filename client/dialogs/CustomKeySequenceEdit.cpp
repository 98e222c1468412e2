/*
 * Lets the base class record, then cuts the result back: "Ctrl+K, Ctrl+C" becomes "Ctrl+K".
 */
#include "client/dialogs/CustomKeySequenceEdit.h"

void CustomKeySequenceEdit::keyPressEvent(QKeyEvent* event)
{
    QKeySequenceEdit::keyPressEvent(event);
    const QString text = keySequence().toString(QKeySequence::PortableText);
    const QString first = text.split(QStringLiteral(", ")).first();
    if (first != text)
        setKeySequence(QKeySequence::fromString(first, QKeySequence::PortableText));
}
