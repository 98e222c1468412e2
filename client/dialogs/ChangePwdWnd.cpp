/*
 * Lets the user replace the password through three masked fields, with a message label for each.
 * Leaving a field checks it and may clear m_allValid; editing any field sets the flag again and
 * wipes outdated messages. The confirm button stops while the flag is down, then repeats the
 * checks in order: old password, new one, repetition. Only after that is the client asked to reset
 * it.
 */
#include "client/dialogs/ChangePwdWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/InputChecker.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

ChangePwdWnd* g_changePwdWnd = nullptr;
const int kMaxPwdLength = 16;

void setLabelColour(QLabel* label, const char* colour)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
}

} // namespace

ChangePwdWnd* ChangePwdWnd::instance(bool create)
{
    if (!g_changePwdWnd && create)
        g_changePwdWnd = new ChangePwdWnd;
    return g_changePwdWnd;
}

ChangePwdWnd::ChangePwdWnd() : BaseWnd(nullptr)
{
    loadDescription(QStringLiteral(":/wnd/ChangePwdWnd.xml"), true);
    editCurrentPwd = findChild<QLineEdit*>(QStringLiteral("editCurrentPwd"));
    editNewPwd = findChild<QLineEdit*>(QStringLiteral("editNewPwd"));
    editCfmNewPwd = findChild<QLineEdit*>(QStringLiteral("editCfmNewPwd"));
    labelOldPwd = findChild<QLabel*>(QStringLiteral("labelOldPwd"));
    labelNewPwd = findChild<QLabel*>(QStringLiteral("labelNewPwd"));
    labelCfmPwd = findChild<QLabel*>(QStringLiteral("labelCfmPwd"));
    for (QLineEdit* edit : {editCurrentPwd, editNewPwd, editCfmNewPwd}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(kMaxPwdLength);
    }
    if (auto* forget = findChild<QLabel*>(QStringLiteral("labelForgetPwd")))
        forget->setCursor(Qt::PointingHandCursor);
    labelNewPwd->setText(tr("密码由6-16个数字、字母组成"));
    // Enter in a field confirms the form.
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("btnCfmChangePwd")))
        ok->setDefault(true);
    // The window filters its own events, which is how eventFilter sees the show and puts the
    // cursor in the first field.
    installEventFilter(this);
    setResizable(false);
    setFixedSize(615, 417);
}

ChangePwdWnd::~ChangePwdWnd()
{
    if (g_changePwdWnd == this)
        g_changePwdWnd = nullptr;
}

bool ChangePwdWnd::eventFilter(QObject* object, QEvent* event)
{
    // The show goes on to the window itself, which places and cuts it.
    if (object == this && event->type() == QEvent::Show)
        editCurrentPwd->setFocus();
    return BaseWnd::eventFilter(object, event);
}

void ChangePwdWnd::showNewPwdError(const QString& text)
{
    // The red stays until the new password is edited, which restores the grey hint.
    setLabelColour(labelNewPwd, "#e5484d");
    labelNewPwd->setText(text);
}

bool ChangePwdWnd::checkNewPwd(bool onConfirm)
{
    const QString pwd = editNewPwd->text();
    if (pwd.isEmpty()) {
        // An empty field gets a firmer message on confirm than on merely leaving the field.
        showNewPwdError(onConfirm ? tr("密码不能为空") : tr("请输入密码"));
        return false;
    }
    if (!InputChecker().isValidPassword(pwd.toStdString())) {
        showNewPwdError(tr("密码格式不正确"));
        return false;
    }
    return true;
}

bool ChangePwdWnd::checkCfmPwd()
{
    const QString cfm = editCfmNewPwd->text();
    if (cfm.isEmpty()) {
        labelCfmPwd->setText(tr("请再次输入密码"));
        return false;
    }
    if (cfm != editNewPwd->text()) {
        labelCfmPwd->setText(tr("两次输入的密码不一致"));
        return false;
    }
    return true;
}

void ChangePwdWnd::on_editCurrentPwd_editingFinished()
{
    if (editCurrentPwd->text().isEmpty()) {
        labelOldPwd->setText(tr("请输入旧密码"));
        m_allValid = false;
    }
}

void ChangePwdWnd::on_editNewPwd_editingFinished()
{
    // Remembered so that the repetition is not checked against a new password already marked as
    // wrong.
    m_newPwdValid = checkNewPwd(false);
    if (!m_newPwdValid)
        m_allValid = false;
}

void ChangePwdWnd::on_editCfmNewPwd_editingFinished()
{
    if (m_newPwdValid && !checkCfmPwd())
        m_allValid = false;
}

void ChangePwdWnd::on_editCurrentPwd_textChanged(const QString&)
{
    labelOldPwd->clear();
    m_allValid = true;
}

void ChangePwdWnd::on_editNewPwd_textChanged(const QString&)
{
    m_allValid = true;
    m_newPwdValid = true;
    setLabelColour(labelNewPwd, "#8c96a0");
    labelNewPwd->setText(tr("密码由6-16个数字、字母组成"));
    // A mismatch message compares against the old text, so it goes as soon as the new password
    // changes.
    labelCfmPwd->clear();
}

void ChangePwdWnd::on_editCfmNewPwd_textChanged(const QString&)
{
    labelCfmPwd->clear();
    m_allValid = true;
}

void ChangePwdWnd::on_btnCfmChangePwd_clicked()
{
    // A check on leaving a field has failed and its message is already on display. Enter in a
    // field emits editingFinished before the default button is clicked, so the flag is up to date
    // here.
    if (!m_allValid)
        return;
    const QString current = editCurrentPwd->text();
    if (current.isEmpty()) {
        labelOldPwd->setText(tr("请输入旧密码"));
        return;
    }
    QtOrvanClient* client = QtOrvanClient::instance();
    if (current != QString::fromStdString(client->GetPassword())) {
        // Clearing emits textChanged, whose slot empties labelOldPwd; the message must therefore
        // be set afterwards.
        editCurrentPwd->clear();
        labelOldPwd->setText(tr("旧密码有误"));
        return;
    }
    // Checked again in full, because a field that was never left has not been checked, and an edit
    // elsewhere raises the flag. The repetition is compared only once the new password passes.
    if (!checkNewPwd(true) || !checkCfmPwd())
        return;
    // Any non-zero result counts as failure; the window then stays open with the entries kept for
    // another try.
    if (client->resetPassword(editNewPwd->text()) != 0) {
        msgBox(tr("提示"), tr("密码修改失败。"));
        return;
    }
    close();
}
