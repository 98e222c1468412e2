/*
 * Asks how an account is to be removed and reports the answer as done(true) or done(false); it
 * removes nothing itself. The owner names the account with setAccount and, after done(true), reads
 * the choice from isRemoveAll(). The two radio buttons share a parent, so Qt keeps them exclusive.
 */
#include "client/app/RemoveAccountSheet.h"

#include "client/app/LogInWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

RemoveAccountSheet::RemoveAccountSheet(QWidget* parent) : QWidget(parent)
{
    loginIconLabel(this, ":/LogIn/warning.png", QPoint(20, 44));
    m_title = new QLabel(tr("Remove Account"), this);
    m_title->setObjectName(QStringLiteral("labelRemoveTitle"));
    m_title->move(85, 44);
    m_fromList = new QRadioButton(tr("Remove From List"), this);
    m_fromList->move(85, 72);
    m_fromList->setChecked(true);
    m_all = new QRadioButton(tr("Remove All"), this);
    m_all->move(85, 100);
    auto* warning = new QLabel(tr("Warning! Remove all user local data."), this);
    warning->setObjectName(QStringLiteral("labelRemoveWarning"));
    warning->setTextFormat(Qt::RichText);
    warning->move(85, 128);
    warning->adjustSize();
    // Matches the preselected Remove From List; the toggled connection is made later and reports
    // only changes.
    warning->hide();
    QPushButton* ok = loginButton(this, "btnOk", tr("Ok"), QRect(175, 200, 70, 30));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QPushButton* cancel = loginButton(this, "btnCancel", tr("Cancel"), QRect(255, 200, 70, 30));

    // toggled fires on both switching on and off, so the warning follows the choice in either
    // direction.
    connect(m_all, &QRadioButton::toggled, warning, &QLabel::setVisible);
    connect(ok, &QPushButton::clicked, this, &RemoveAccountSheet::onOk);
    connect(cancel, &QPushButton::clicked, this, &RemoveAccountSheet::onCancel);
}

RemoveAccountSheet::~RemoveAccountSheet() = default;

void RemoveAccountSheet::setAccount(const QString& account)
{
    m_account = account;
    // Built from the base text each time, so a second call replaces the earlier account instead of
    // adding to it.
    m_title->setText(tr("Remove Account") + account);
    m_title->adjustSize();
}

bool RemoveAccountSheet::isRemoveAll() const
{
    return m_all->isChecked();
}

void RemoveAccountSheet::onOk()
{
    emit done(true);
}

void RemoveAccountSheet::onCancel()
{
    emit done(false);
}
