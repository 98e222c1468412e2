/*
 * Keeps Qt from guessing that a text is HTML: labels get a fixed plain format, while tool tips,
 * which have no such setting, get escaped text.
 */
#include "client/framework/PlainText.h"

#include <QLabel>
#include <QTextDocument>

void setPlainText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    // Set before the text, so that the text is never judged under the automatic format.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    if (widget)
        widget->setToolTip(plainToolTip(text));
}

void makeLabelsPlain(QWidget* root)
{
    if (!root)
        return;
    // findChildren leaves out root itself, and labels added later are not covered.
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    if (auto* label = qobject_cast<QLabel*>(root))
        labels.prepend(label);
    for (QLabel* label : labels) {
        if (label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
    }
}
