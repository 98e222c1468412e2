#include "client/app/NetworkSettingSheet.h"

#include "client/app/LogInWidgets.h"
#include "client/app/QtOrvanClient.h"
#include "core/db/NetworkProxy.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Selector entry 1 stands for this stored type; entry 0 for none (0).
const int kSocks5 = 2;

// Captions end 4 pixels before their fields: the first column's move left
// of the field at 85; the second column's start at 200 and push their fields
// right of 235 when the text needs the room.
const int kFirstField = 85;
const int kSecondCaption = 200;
const int kSecondField = 235;

QLabel* caption(QWidget* parent, const QString& text, int y)
{
    auto* label = new QLabel(text, parent);
    label->adjustSize();
    label->move(qMin(50, kFirstField - 4 - label->width()), y);
    return label;
}

} // namespace

NetworkSettingSheet::NetworkSettingSheet(QWidget* parent) : QWidget(parent)
{
    caption(this, tr("Proxy Type"), 39);
    caption(this, tr("Address"), 89);
    caption(this, tr("User"), 139);
    auto* port = new QLabel(tr("Port"), this);
    auto* password = new QLabel(tr("Password"), this);
    port->adjustSize();
    password->adjustSize();
    port->move(kSecondCaption, 89);
    password->move(kSecondCaption, 139);
    const int second = qMax(kSecondField, kSecondCaption + qMax(port->width(), password->width()) + 4);

    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("comboBoxProxyType"));
    m_type->setGeometry(kFirstField, 34, 110, 26);
    m_address = loginField(this, QRect(kFirstField, 84, 110, 26), QString());
    m_port = loginField(this, QRect(second, 84, 50, 26), QString());
    m_user = loginField(this, QRect(kFirstField, 134, 110, 26), QString());
    m_password = loginField(this, QRect(second, 134, 90, 26), QString());
    m_password->setEchoMode(QLineEdit::Password);
    QPushButton* ok = loginButton(this, "btnOk", tr("Ok"), QRect(175, 200, 70, 30));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QPushButton* cancel = loginButton(this, "btnCancel", tr("Cancel"), QRect(255, 200, 70, 30));

    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &NetworkSettingSheet::onProxyTypeChanged);
    connect(ok, &QPushButton::clicked, this, &NetworkSettingSheet::onOk);
    connect(cancel, &QPushButton::clicked, this, &NetworkSettingSheet::onCancel);
    fillProxyTypes();
    loadProxy();
}

NetworkSettingSheet::~NetworkSettingSheet() = default;

void NetworkSettingSheet::fillProxyTypes()
{
    m_type->insertItem(0, tr("No Proxy"));
    m_type->insertItem(1, tr("SOCKS5 Proxy"));
}

void NetworkSettingSheet::loadProxy()
{
    const bool socks = QtOrvanClient::instance()->GetNetworkProxy().type == kSocks5;
    m_type->blockSignals(true);
    m_type->setCurrentIndex(socks ? 1 : 0);
    m_type->blockSignals(false);
    onProxyTypeChanged(m_type->currentIndex());
}

// Entry 0 disables and empties the fields; entry 1 enables them and shows a
// stored SOCKS5 proxy.
void NetworkSettingSheet::onProxyTypeChanged(int index)
{
    const bool enabled = index != 0;
    for (QLineEdit* field : {m_address, m_port, m_user, m_password}) {
        field->setEnabled(enabled);
        field->clear();
    }
    if (enabled)
        showStoredFields();
}

void NetworkSettingSheet::showStoredFields()
{
    const Orvan::NetworkProxy stored = QtOrvanClient::instance()->GetNetworkProxy();
    if (stored.type != kSocks5)
        return;
    m_address->setText(QString::fromStdString(stored.ip));
    m_port->setText(QString::number(stored.port));
    m_user->setText(QString::fromStdString(stored.user));
    m_password->setText(QString::fromStdString(stored.password));
}

// Stored as typed; a port that is no number is 0. The core's answer whether
// the proxy is in use is not shown.
void NetworkSettingSheet::onOk()
{
    Orvan::NetworkProxy proxy;
    if (m_type->currentIndex() == 1) {
        proxy.type = kSocks5;
        proxy.ip = m_address->text().toStdString();
        proxy.port = m_port->text().toInt(nullptr, 10);
        proxy.user = m_user->text().toStdString();
        proxy.password = m_password->text().toStdString();
    }
    QtOrvanClient::instance()->SetNetworkProxy(proxy);
    emit goSettingDone();
}

void NetworkSettingSheet::onCancel()
{
    loadProxy();
    emit goSettingDone();
}
