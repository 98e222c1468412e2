// The settings window's security page: the remembered password, the password
// change and the change of the account's mobile number.
#include "client/dialogs/AccountFolderLink.h"
#include "client/dialogs/SettingWnd.h"

#include "client/app/LogInInput.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/UserFolders.h"
#include "common/util/OHelperTime.h"
#include "core/db/AccountInfo.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

const int kCountdownSeconds = 60;
const int kMobileLength = 11;

// Like the other lookups by name, this gives null if the form has no such box, and the callers use
// the result unchecked.
QCheckBox* autoLoginBox(QObject* wnd)
{
    return wnd->findChild<QCheckBox*>(QStringLiteral("chkAutoLogin"));
}

} // namespace

// Sets the starting state of a chain in which each step unlocks the next: a full number enables
// the code request, a successful request enables the code field, and six digits enable the change.
// The constructor calls it once, after the form is loaded.
void SettingWnd::setUpMobileControls()
{
    lineEditAccount = findChild<QLineEdit*>(QStringLiteral("lineEditAccount"));
    lineEditValidate = findChild<QLineEdit*>(QStringLiteral("lineEditValidate"));
    btnGetValidate = findChild<QPushButton*>(QStringLiteral("btnGetValidate"));
    btnChangeMobile = findChild<QPushButton*>(QStringLiteral("btnChangeMobile"));
    labelCurrentMobile = findChild<QLabel*>(QStringLiteral("labelCurrentMobile"));
    labelTips = findChild<QLabel*>(QStringLiteral("labelTips"));

    findChild<QLabel*>(QStringLiteral("labelAccount"))
        ->setPixmap(QPixmap(QStringLiteral(":/LogIn/mobile.png")));
    lineEditAccount->setPlaceholderText(tr("请输入手机号码"));
    lineEditAccount->setValidator(newMobileValidator(lineEditAccount));
    lineEditAccount->setFixedSize(180, 26);
    findChild<QLabel*>(QStringLiteral("labelValidate"))
        ->setPixmap(QPixmap(QStringLiteral(":/LogIn/validate.png")));
    lineEditValidate->setPlaceholderText(tr("请输入验证码"));
    // Accepts six digits, while shorter input counts as unfinished and can still be typed. That is
    // why onValidateTextChanged needs to check only the length.
    lineEditValidate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{6,6}$")), lineEditValidate));
    lineEditValidate->setFixedSize(100, 26);
    lineEditValidate->setEnabled(false);
    btnGetValidate->setFixedHeight(26);
    btnGetValidate->setMinimumWidth(80);
    btnGetValidate->setEnabled(false);
    // slotChangeMobile reads this label back as the old number, so it must hold the bare account.
    labelCurrentMobile->setText(QtOrvanClient::instance()->account());
    labelTips->clear();
    btnChangeMobile->setEnabled(false);

    // Connected last, so the set-up above does not set off the handlers.
    connect(lineEditAccount, &QLineEdit::textChanged, this, &SettingWnd::onAccountTextChanged);
    connect(lineEditValidate, &QLineEdit::textChanged, this, &SettingWnd::onValidateTextChanged);
    connect(btnGetValidate, &QPushButton::clicked, this, &SettingWnd::onGetValidate);
    connect(btnChangeMobile, &QPushButton::clicked, this, &SettingWnd::slotChangeMobile);
}

// In option, 1 stands for the remembered password and 2 for automatic login, so 3 means both. At 0
// the automatic login box is cleared and disabled. The button is set before the box is ticked,
// because on_chkAutoLogin_stateChanged derives the password bit from the button.
void SettingWnd::loadLoginOption()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    Orvan::AccountInfo info;
    client->GetAccountInfo(client->GetAccount(), info);
    QCheckBox* autoLogin = autoLoginBox(this);
    if (info.option != 0) {
        btnCancelRbrPwd->setEnabled(true);
        labelPwd->setText(tr("您设置了记住密码，登录时无需再输入。"));
    } else {
        btnCancelRbrPwd->setEnabled(false);
        labelPwd->setText(tr("您没有设置记住登录密码。"));
        autoLogin->setChecked(false);
        autoLogin->setEnabled(false);
    }
    if (info.option & 2)
        autoLogin->setChecked(true);
}

void SettingWnd::on_chkAutoLogin_stateChanged(int state)
{
    // The cancel button is enabled as long as a password is remembered, so its state supplies bit
    // 1. With the button enabled, a ticked box gives 1 | 2 = 3 and an unticked one 1.
    const int option = (btnCancelRbrPwd->isEnabled() ? 1 : 0) | (state != Qt::Unchecked ? 2 : 0);
    QtOrvanClient::instance()->setLoginOption(option);
}

void SettingWnd::on_btnCancelRbrPwd_clicked()
{
    // Must come before the box is unticked below: on_chkAutoLogin_stateChanged then computes 0,
    // whereas an enabled button would make it store 1 and bring the remembered password back.
    btnCancelRbrPwd->setEnabled(false);
    labelPwd->setText(tr("您没有设置记住登录密码。"));
    QtOrvanClient::instance()->setLoginOption(0);
    QCheckBox* autoLogin = autoLoginBox(this);
    autoLogin->setChecked(false);
    autoLogin->setEnabled(false);
}

void SettingWnd::showTip(const QString& text)
{
    labelTips->setText(text);
    // Red once: a style sheet added to at every tip would only grow.
    const QString red = QStringLiteral("QLabel{color:red;}");
    if (!labelTips->styleSheet().endsWith(red))
        labelTips->setStyleSheet(labelTips->styleSheet() + red);
}

// A code belongs to the number it was requested for, so any edit of the number discards the code
// and locks its field until the next request. Clearing a filled code field also disables the
// change button, through onValidateTextChanged.
void SettingWnd::onAccountTextChanged(const QString& text)
{
    btnGetValidate->setEnabled(text.trimmed().length() == kMobileLength);
    lineEditValidate->clear();
    lineEditValidate->setEnabled(false);
    labelTips->clear();
}

void SettingWnd::onValidateTextChanged(const QString& text)
{
    btnChangeMobile->setEnabled(text.length() == 6);
    labelTips->clear();
}

// The number must be free before a code is requested. Each failure shows its text and returns
// before the countdown, so the user can try again at once.
void SettingWnd::onGetValidate()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    const QString mobile = lineEditAccount->text().trimmed();
    int exists = 0;
    int error = client->checkMobile(mobile, exists);
    if (error != 0) {
        showTip(QtOrvanClient::errorText(error));
        return;
    }
    if (exists) {
        showTip(tr("该手机号已注册！"));
        return;
    }
    error = client->applyDynamicAccessFor(mobile);
    if (error != 0) {
        showTip(QtOrvanClient::errorText(error));
        return;
    }
    startCountdown();
    lineEditValidate->setEnabled(true);
}

void SettingWnd::startCountdown()
{
    // Locked while the countdown runs, so that the code still fits the number and typing cannot
    // enable the request button early.
    lineEditAccount->setEnabled(false);
    btnGetValidate->setEnabled(false);
    // Created at the first request and reused afterwards; the window owns it.
    if (!m_validateTimer) {
        m_validateTimer = new QTimer(this);
        m_validateTimer->setInterval(1000);
        connect(m_validateTimer, &QTimer::timeout, this, &SettingWnd::onValidateTimer);
    }
    m_secondsLeft = kCountdownSeconds;
    m_countdownStart = OHelper::GetTimeMs();
    m_validateTimer->start();
}

void SettingWnd::onValidateTimer()
{
    // Seconds by the program's clock, so a late tick still shows the true rest.
    const int64_t elapsed = (OHelper::GetTimeMs() - m_countdownStart) / 1000;
    // At 1 second elapsed 59 are left, at 60 none; the tick after that finds 0 and falls through
    // to the end. A tick later than 60 seconds ends the countdown directly. Counting at least 1
    // elapsed second keeps a slightly early first tick from showing 60.
    if (m_secondsLeft > 0 && elapsed <= kCountdownSeconds) {
        m_secondsLeft = kCountdownSeconds - int(qMax<int64_t>(elapsed, 1));
        btnGetValidate->setText(tr("Left: %1s").arg(m_secondsLeft));
        return;
    }
    m_validateTimer->stop();
    btnGetValidate->setText(tr("获取验证码"));
    // No new length check is needed, since the number field was locked all the while.
    btnGetValidate->setEnabled(true);
    lineEditAccount->setEnabled(true);
}

void SettingWnd::slotChangeMobile()
{
    // Prevents sending the same code twice; after a failure the button comes back only when the
    // code is edited.
    btnChangeMobile->setEnabled(false);
    const QString mobile = lineEditAccount->text().trimmed();
    const int error = QtOrvanClient::instance()->changeMobile(mobile, lineEditValidate->text().trimmed());
    showTip(QtOrvanClient::errorText(error));
    if (error != 0)
        return;
    // The old folder and old number are taken before switchAccount, while the label still shows
    // the previous account.
    const QString oldFolder = QString::fromStdString(accountDir(nullptr, false).string());
    linkAccountFolder(oldFolder, labelCurrentMobile->text().trimmed(), mobile);
    if (User* user = User::instance(false))
        user->switchAccount();
    close();
}
