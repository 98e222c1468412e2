/*
 * Builds two masked entries and a commit button, and keeps the button in step with what is typed.
 * A change in either entry runs the same length test on both, and the button is enabled only while
 * both pass. Pressing it compares the entries and emits either an error text or goCommit. That
 * signal carries no password; password() returns the first entry.
 */
#include "client/app/SetPasswordSheet.h"

#include "client/app/LogInInput.h"
#include "client/app/LogInWidgets.h"

#include <QLineEdit>
#include <QPushButton>

SetPasswordSheet::SetPasswordSheet(QWidget* parent) : QWidget(parent)
{
    const QString pattern = QString::fromLatin1(kPasswordPattern);
    loginIconLabel(this, ":/LogIn/password.png", QPoint(60, 34));
    m_password = loginField(this, QRect(85, 34, 180, 26), tr("password"), pattern);
    m_password->setEchoMode(QLineEdit::Password);
    loginIconLabel(this, ":/LogIn/setpw.png", QPoint(60, 84));
    m_confirm = loginField(this, QRect(85, 84, 180, 26), tr("confirm"), pattern);
    m_confirm->setEchoMode(QLineEdit::Password);
    m_commit = loginButton(this, "btnFinish", tr("Commit"), QRect(60, 174, 205, 30));
    // Both entries start empty and no textChanged has come yet, so the disabled state is set by
    // hand.
    m_commit->setEnabled(false);
    m_commit->setDefault(true);
    m_commit->setAutoDefault(true);

    connect(m_password, &QLineEdit::textChanged, this, &SetPasswordSheet::onPasswordTextChanged);
    connect(m_confirm, &QLineEdit::textChanged, this, &SetPasswordSheet::onConfirmTextChanged);
    connect(m_commit, &QPushButton::clicked, this, &SetPasswordSheet::onCommit);
}

SetPasswordSheet::~SetPasswordSheet() = default;

QString SetPasswordSheet::password() const
{
    return m_password->text();
}

void SetPasswordSheet::onPasswordTextChanged(const QString&)
{
    updateCommit();
}

void SetPasswordSheet::onConfirmTextChanged(const QString&)
{
    updateCommit();
}

void SetPasswordSheet::updateCommit()
{
    m_commit->setEnabled(isValidPasswordLength(m_password->text()) &&
                         isValidPasswordLength(m_confirm->text()));
}

void SetPasswordSheet::onCommit()
{
    // The length test does not compare the entries, so "abcdef" and "abcdeg" enable the button and
    // are told apart only here.
    if (m_password->text() != m_confirm->text()) {
        emit showError(tr("The two inputs are not the same."));
        return;
    }
    emit goCommit();
}
