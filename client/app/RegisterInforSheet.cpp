/*
 * Collects a name and a password and emits goFinish when the button is pressed. An edit in either
 * field leads to updateCommit, which sets the button from the current text of both. The page sends
 * nothing itself: whoever receives goFinish reads name() and password().
 */
#include "client/app/RegisterInforSheet.h"

#include "client/app/LogInInput.h"
#include "client/app/LogInWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One to eight Chinese characters, or one to sixteen of the others.
const char kNamePattern[] = "^[一-龥]{1,8}$|^[A-Za-z0-9@#$^&*（）-_+s]{1,16}$";

} // namespace

RegisterInforSheet::RegisterInforSheet(QWidget* parent) : QWidget(parent)
{
    auto* success = new QLabel(tr("register_success"), this);
    success->setObjectName(QStringLiteral("labelInfor"));
    success->move(60, 0);
    success->adjustSize();
    loginIconLabel(this, ":/LogIn/name.png", QPoint(60, 34));
    m_name = loginField(this, QRect(85, 34, 180, 26), tr("name"), QString::fromUtf8(kNamePattern));
    loginIconLabel(this, ":/LogIn/password.png", QPoint(60, 84));
    m_password =
        loginField(this, QRect(85, 84, 180, 26), tr("password"), QString::fromLatin1(kPasswordPattern));
    m_password->setEchoMode(QLineEdit::Password);
    m_commit = loginButton(this, "btnFinish", tr("Commit"), QRect(60, 174, 205, 30));
    // Both fields start empty and no textChanged has come yet, so the starting state is set by
    // hand.
    m_commit->setEnabled(false);
    m_commit->setDefault(true);
    m_commit->setAutoDefault(true);

    connect(m_name, &QLineEdit::textChanged, this, &RegisterInforSheet::onNameTextChanged);
    connect(m_password, &QLineEdit::textChanged, this, &RegisterInforSheet::onPasswordTextChanged);
    // Signal connected to signal. A disabled button cannot be clicked, so goFinish implies that
    // the last updateCommit accepted both fields.
    connect(m_commit, &QPushButton::clicked, this, &RegisterInforSheet::goFinish);
}

RegisterInforSheet::~RegisterInforSheet() = default;

QString RegisterInforSheet::name() const
{
    return m_name->text();
}

QString RegisterInforSheet::password() const
{
    return m_password->text();
}

void RegisterInforSheet::onNameTextChanged(const QString&)
{
    updateCommit();
}

void RegisterInforSheet::onPasswordTextChanged(const QString&)
{
    updateCommit();
}

void RegisterInforSheet::updateCommit()
{
    m_commit->setEnabled(!m_name->text().isEmpty() && isValidPasswordLength(m_password->text()));
}
