/*
 * Takes a mobile number, has an SMS code sent to it and emits commit once the code is complete.
 * Typing a number enables Get; onGetValidate checks the number, requests the code, starts the
 * countdown and opens the code field. Next depends on the code's length and, when signing up, on
 * the terms box. Editing the number drops the code, so the two belong together.
 */
#include "client/app/RegisterSheet.h"

#include "client/app/LogInInput.h"
#include "client/app/LogInWidgets.h"
#include "client/app/QtOrvanClient.h"
#include "core/cms/OrvanDefines.h"
#include "client/framework/ShellHandler.h"
#include "client/framework/Skin.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

const int kCountdownSeconds = 60;
const int kCodeLength = 6;

// The terms of service on the deployment's web site (app.cfg "web_url").
QString termsPageUrl()
{
    // Trailing slashes are removed in a loop, so a site ending in two of them still gets exactly
    // one before the path.
    QString site = QString::fromStdString(QtOrvanClient::instance()->WebServerUrl());
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QStringLiteral("/terms");
}

} // namespace

RegisterSheet::RegisterSheet(int mode, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    loginIconLabel(this, ":/LogIn/mobile.png", QPoint(60, 34));
    m_mobile = loginField(this, QRect(85, 34, 180, 26), tr("mobile number"));
    m_mobile->setValidator(newMobileValidator(m_mobile));
    loginIconLabel(this, ":/LogIn/validate.png", QPoint(60, 84));
    m_code = loginField(this, QRect(85, 84, 100, 26), tr("validate"), QStringLiteral("^\\d{6,6}$"));
    // Stays closed until a code has been requested for the number.
    m_code->setEnabled(false);
    m_getCode = loginButton(this, "btnGetValidate", tr("Get"), QRect(190, 84, 75, 26));
    m_getCode->setEnabled(false);
    // In the other mode m_terms stays null, which updateNext counts as agreed.
    if (isSignUpMode())
        createTermsRow();
    m_next = loginButton(this, "btnNext", tr("Next"), QRect(60, 174, 205, 30));
    m_next->setDefault(true);
    m_next->setAutoDefault(true);
    m_next->setEnabled(false);

    connect(m_mobile, &QLineEdit::textChanged, this, &RegisterSheet::onAccountTextChanged);
    connect(m_code, &QLineEdit::textChanged, this, &RegisterSheet::onValidateTextChanged);
    connect(m_getCode, &QPushButton::clicked, this, &RegisterSheet::onGetValidate);
    connect(m_next, &QPushButton::clicked, this, &RegisterSheet::onBtnNext);
}

RegisterSheet::~RegisterSheet() = default;

void RegisterSheet::createTermsRow()
{
    m_terms = new QCheckBox(tr("License viewed and agreed"), this);
    m_terms->setObjectName(QStringLiteral("checkLicense"));
    m_terms->move(60, 134);
    m_terms->adjustSize();
    m_terms->setChecked(true);
    connect(m_terms, &QCheckBox::clicked, this, &RegisterSheet::onLicenseAgreed);

    // The catalogue's link around the address of this deployment, in the
    // theme colour.
    const Skin* skin = Skin::instance(false);
    // Without a skin the fixed colour is used, which name() turns into #2888e2 for the style
    // sheet.
    const QString colour = (skin ? skin->themeColor() : QColor(0x28, 0x88, 0xe2)).name();
    auto* link =
        new QLabel(QStringLiteral("<style>a { color: %1; text-decoration: none; }</style>").arg(colour) +
                       tr("License_Page").arg(termsPageUrl().toHtmlEscaped()),
                   this);
    link->setObjectName(QStringLiteral("labelLicense"));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Starts just right of the box but never left of 170: a box ending at 150 puts the link at
    // 170, one ending at 200 puts it at 201.
    link->move(qMax(170, m_terms->geometry().right() + 1), 134);
    link->setFixedHeight(m_terms->height());
    link->adjustSize();
    connect(link, &QLabel::linkActivated, this,
            [](const QString& url) { shellHandler().openUrl(QUrl(url)); });
}

QString RegisterSheet::mobile() const
{
    return m_mobile->text();
}

void RegisterSheet::setMobile(const QString& mobile)
{
    // Fires textChanged when the text differs, so a number set from outside enables Get and clears
    // the code just as typing does.
    m_mobile->setText(mobile);
}

QString RegisterSheet::validateCode() const
{
    return m_code->text();
}

void RegisterSheet::reset()
{
    stopCountdown();
    m_mobile->clear();
}

void RegisterSheet::onBtnNext()
{
    emit commit();
}

void RegisterSheet::onAccountTextChanged(const QString& text)
{
    m_getCode->setEnabled(isMobileAccount(text));
    // Clearing a code that was there fires its own textChanged, and through updateNext that
    // disables Next.
    m_code->clear();
    m_code->setEnabled(false);
}

void RegisterSheet::onValidateTextChanged(const QString&)
{
    updateNext();
}

void RegisterSheet::onLicenseAgreed(bool)
{
    updateNext();
}

void RegisterSheet::updateNext()
{
    const bool agreed = !m_terms || m_terms->checkState() == Qt::Checked;
    m_next->setEnabled(agreed && m_code->text().size() == kCodeLength);
}

// The number becomes the core's current account (its folder comes only with
// a successful sign-up or sign-in), is checked, and gets its SMS code; every
// refusal is shown and leaves Get ready for another try.
void RegisterSheet::onGetValidate()
{
    if (!checkNumber())
        return;
    // Zero means success and falls through; another value is shown and leaves the number editable
    // and Get enabled.
    if (const int error = QtOrvanClient::instance()->applyDynamicAccess()) {
        emit showError(QtOrvanClient::errorText(error));
        return;
    }
    startCountdown();
    m_code->setEnabled(true);
    m_code->setFocus();
}

// The account is selected first, because the calls after it work on the client's current account.
// A known number is refused for sign-up; for a password reset it passes unless it is logged in
// elsewhere. An unknown number passes for sign-up and is refused for a reset.
bool RegisterSheet::checkNumber()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    client->selectAccount(m_mobile->text());
    int exists = 0;
    if (const int error = client->checkAccountMobile(exists)) {
        emit showError(QtOrvanClient::errorText(error));
        return false;
    }
    if (exists != 0 && isSignUpMode()) {
        emit showError(tr("The account has been already registered!"));
        return false;
    }
    if (exists != 0 && client->IsAnotherLogined(m_mobile->text().toStdString())) {
        emit showError(QtOrvanClient::errorText(Orvan::ANOTHER_LOGINED));
        return false;
    }
    if (exists == 0 && isForgetPasswordMode()) {
        emit showError(tr("The account is not registered!"));
        return false;
    }
    return true;
}

void RegisterSheet::startCountdown()
{
    // Locked while the countdown runs, so the number cannot change under a code just requested.
    m_mobile->setEnabled(false);
    m_getCode->setEnabled(false);
    // Created and connected once, then reused; connecting on each request would make one tick
    // count several times.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(1000);
        connect(m_timer, &QTimer::timeout, this, &RegisterSheet::onValidateTimer);
    }
    m_secondsLeft = kCountdownSeconds;
    m_timer->start();
}

// 59 down to 0 on the button, then the countdown ends: 61 ticks.
void RegisterSheet::onValidateTimer()
{
    if (m_secondsLeft < 1) {
        stopCountdown();
        return;
    }
    --m_secondsLeft;
    m_getCode->setText(tr("Left: %1s").arg(m_secondsLeft));
}

void RegisterSheet::stopCountdown()
{
    // No timer means no countdown has ever started, so there is nothing to restore.
    if (!m_timer)
        return;
    m_timer->stop();
    m_getCode->setText(tr("Get"));
    // Judged again from the number in the field. The code field is left alone, so a code can still
    // be entered after the countdown ends.
    m_getCode->setEnabled(isMobileAccount(m_mobile->text()));
    m_mobile->setEnabled(true);
}
