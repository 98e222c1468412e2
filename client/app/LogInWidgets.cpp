/*
 * Creates labels, buttons and fields at fixed places for the login pages; the parent passed in
 * owns them.
 */
#include "client/app/LogInWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>

QLabel* loginIconLabel(QWidget* parent, const char* picture, const QPoint& at)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(QString::fromLatin1(picture)));
    label->move(at);
    // No layout sizes this label, so it takes the size of its picture here.
    label->adjustSize();
    return label;
}

QPushButton* loginButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // A focused auto-default button would take the Enter key from the page's default button.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* loginField(QWidget* parent, const QRect& geometry, const QString& placeholder,
                      const QString& pattern)
{
    auto* field = new QLineEdit(parent);
    field->setGeometry(geometry);
    field->setPlaceholderText(placeholder);
    // The empty default pattern means no validator, and the field takes any text.
    if (!pattern.isEmpty())
        field->setValidator(
            new QRegExpValidator(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp), field));
    return field;
}
