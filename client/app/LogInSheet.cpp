/*
 * Builds the account page, fills its drop-down from the client's stored accounts and turns clicks
 * into signals for the window around it. A change of the account text, by typing or by choosing an
 * entry, runs onAccountTextChanged, which clears password and options and loads them again when
 * the number is stored. The slots of the two check boxes keep them consistent: Auto Login does not
 * stay checked without Save Password.
 */
#include "client/app/LogInSheet.h"

#include "client/app/AccountItemDelegate.h"
#include "client/app/LogInInput.h"
#include "client/app/LogInWidgets.h"
#include "client/app/QtOrvanClient.h"
#include "core/db/AccountInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

LogInSheet::LogInSheet(QWidget* parent) : QWidget(parent)
{
    createAccountRow();
    createPasswordRow();
    createOptionRows();
    // Has to come last: the first entry changes the account text, and the slot for that uses the
    // password field and both check boxes.
    loadAccounts();
}

LogInSheet::~LogInSheet() = default;

void LogInSheet::createAccountRow()
{
    loginIconLabel(this, ":/LogIn/mobile.png", QPoint(60, 34));
    m_accountList = new QListWidget(this);
    m_accountList->setObjectName(QStringLiteral("listAccount"));
    m_accountBox = new QComboBox(this);
    m_accountBox->setEditable(true);
    m_accountBox->setGeometry(85, 34, 180, 26);
    m_accountBox->lineEdit()->setPlaceholderText(tr("mobile number"));
    m_accountBox->lineEdit()->setValidator(newMobileValidator(m_accountBox->lineEdit()));
    m_accountBox->setMinimumContentsLength(180);
    m_accountBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Box and list widget share one model, so an entry added to the list shows in the box, and
    // removeItem on the box takes it out of the list. The model is set before the view because
    // setView would otherwise hand the box's own model to the list, which a QListWidget does not
    // accept.
    m_accountBox->setModel(m_accountList->model());
    m_accountBox->setView(m_accountList);
    // Owned by the page; the list only paints with it.
    m_delegate = new AccountItemDelegate(m_accountList, this);
    m_accountList->setItemDelegate(m_delegate);
    QPushButton* registerButton = loginButton(this, "btnRegister", tr("Register"), QRect(270, 34, 60, 26));

    connect(m_accountBox->lineEdit(), &QLineEdit::textChanged, this, &LogInSheet::onAccountTextChanged);
    connect(m_delegate, &AccountItemDelegate::buttonClicked, this, &LogInSheet::onAccountItemRemove);
    connect(registerButton, &QPushButton::clicked, this, &LogInSheet::goRegister);
}

void LogInSheet::createPasswordRow()
{
    loginIconLabel(this, ":/LogIn/password.png", QPoint(60, 84));
    m_password = new QLineEdit(this);
    m_password->setGeometry(85, 84, 180, 26);
    m_password->setPlaceholderText(tr("password"));
    m_password->setEchoMode(QLineEdit::Password);
    QPushButton* forget = loginButton(this, "btnGetPwd", tr("Forget"), QRect(270, 84, 60, 26));
    connect(forget, &QPushButton::clicked, this, &LogInSheet::goForgetPassword);
}

void LogInSheet::createOptionRows()
{
    m_savePassword = new QCheckBox(tr("Save Password"), this);
    m_savePassword->move(60, 134);
    m_autoLogin = new QCheckBox(tr("Auto Login"), this);
    m_autoLogin->move(195, 134);
    auto* logIn = new QPushButton(tr("Log in"), this);
    logIn->setObjectName(QStringLiteral("btnLogin"));
    logIn->setGeometry(60, 174, 205, 30);
    logIn->setDefault(true);
    logIn->setAutoDefault(true);
    QPushButton* proxy = loginButton(this, "btnProxySetting", tr("Set Proxy"), QRect(270, 174, 60, 26));
    proxy->setFixedSize(60, 26);

    connect(proxy, &QPushButton::clicked, this, &LogInSheet::goProxySetting);
    connect(m_savePassword, &QCheckBox::stateChanged, this, &LogInSheet::onSavePasswordStateChanged);
    connect(m_autoLogin, &QCheckBox::stateChanged, this, &LogInSheet::onAutoLoginStateChanged);
    connect(logIn, &QPushButton::clicked, this, &LogInSheet::goLogIn);
}

// Most recent login first; the first entry fills the page.
void LogInSheet::loadAccounts()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    for (const QString& account : client->accounts()) {
        auto* item = new QListWidgetItem(account);
        const QPixmap avatar = loadAvatarPixmap(client->accountPhoto(account));
        item->setData(Qt::UserRole, avatar.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        // The first entry added to the empty box becomes current. That puts its number into the
        // line edit and loads its password and options.
        m_accountList->addItem(item);
    }
}

QString LogInSheet::account() const
{
    // In an editable box this is the text in the line edit, whether or not an entry matches it.
    return m_accountBox->currentText();
}

QString LogInSheet::password() const
{
    return m_password->text();
}

bool LogInSheet::isSavePassword() const
{
    return m_savePassword->isChecked();
}

bool LogInSheet::isAutoLogin() const
{
    return m_autoLogin->isChecked();
}

bool LogInSheet::checkAccount()
{
    if (isMobileAccount(account()))
        return true;
    qDebug() << "Invalid Account!";
    emit showError(tr("Invalid Account!"));
    m_accountBox->lineEdit()->setFocus();
    m_accountBox->lineEdit()->selectAll();
    return false;
}

bool LogInSheet::checkPassword()
{
    if (isValidPasswordLength(password()))
        return true;
    qDebug() << "Invalid Password!";
    emit showError(tr("Invalid Password!"));
    m_password->setFocus();
    m_password->selectAll();
    return false;
}

void LogInSheet::removeAccountItem(const QString& account)
{
    // An unknown account gives -1 and changes nothing. When the current entry goes, the box moves
    // to another one or to none, and the changed text reloads the settings.
    const int index = m_accountBox->findText(account, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_accountBox->removeItem(index);
}

void LogInSheet::onAccountItemRemove()
{
    // With no current row item() gives null and nothing is emitted. The entry itself stays until
    // the window calls removeAccountItem.
    if (QListWidgetItem* item = m_accountList->item(m_accountList->currentRow()))
        emit removeAccount(item->text());
}

// Every keystroke clears password and options; a complete stored account
// fills them again. Typed text that is no account keeps no selected entry.
void LogInSheet::onAccountTextChanged(const QString&)
{
    loadAccountSettings();
    if (isMobileAccount(m_accountBox->currentText()))
        return;
    QLineEdit* edit = m_accountBox->lineEdit();
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    // Deselecting empties the line edit and setText fills it again; with signals on, both would
    // re-enter this slot. The cursor is put back because setText moves it to the end. Deleting one
    // digit of a chosen 11-digit number thus drops the selection but keeps the ten digits and the
    // place of the cursor.
    edit->blockSignals(true);
    m_accountBox->setCurrentIndex(-1);
    edit->setText(typed);
    edit->setCursorPosition(cursor);
    edit->blockSignals(false);
}

void LogInSheet::loadAccountSettings()
{
    m_password->clear();
    m_savePassword->setChecked(false);
    m_autoLogin->setChecked(false);
    const QString text = m_accountBox->currentText();
    Orvan::AccountInfo info;
    if (!isMobileAccount(text) || !QtOrvanClient::instance()->GetAccountInfo(text.toStdString(), info))
        return;
    // Option 1 checks Save Password alone and 3 checks both. Option 2 also ends with both checked,
    // because the slot of Auto Login checks Save Password.
    m_savePassword->setChecked(info.option & 1);
    m_autoLogin->setChecked(info.option & 2);
    // With option 0 the password field stays empty even though the account was found.
    if (info.option != 0)
        m_password->setText(QString::fromStdString(info.password));
}

void LogInSheet::onSavePasswordStateChanged(int state)
{
    // Together with onAutoLoginStateChanged this also covers changes made by code, since
    // setChecked emits stateChanged too. The two slots cannot loop, as setting a box to the state
    // it has emits nothing.
    if (state == Qt::Unchecked)
        m_autoLogin->setChecked(false);
}

void LogInSheet::onAutoLoginStateChanged(int state)
{
    if (state == Qt::Checked)
        m_savePassword->setChecked(true);
}
