/*
 * Asks for a new conversation name and passes it to the core. setSubject fills the field; OK
 * cleans the text and lets only a non-empty name reach SetRoomName and accept().
 */
#include "client/conversation/ModifySubjectWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/InputTipWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QLineEdit>

ModifySubjectWnd::ModifySubjectWnd(QWidget* parent, const std::string& roomId)
    : BaseWnd(parent), m_roomId(roomId)
{
    loadDescription(QStringLiteral(":/wnd/modifysubject.xml"));
    setResizable(false);
    m_edit = findChild<QLineEdit*>(QStringLiteral("edit"));
}

void ModifySubjectWnd::setSubject(const QString& name)
{
    if (!m_edit)
        return;
    m_edit->setText(name);
    m_edit->selectAll();
    m_edit->setFocus();
}

void ModifySubjectWnd::on_btnOK_clicked()
{
    // "  a   b " becomes "a b", and blanks alone become empty. A missing field also counts as
    // empty and is refused below.
    m_subject = m_edit ? m_edit->text().simplified() : QString();
    if (m_subject.isEmpty()) {
        InputTipWnd tip(tr("会话名不能为空，请重新输入！"), m_edit, 2);
        tip.exec();
        // The dialog stays open for another try.
        return;
    }
    // Without a messaging manager nothing is sent, yet the dialog is still accepted and subject()
    // returns the name.
    if (IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr())
        messaging->SetRoomName(m_roomId, m_subject.toStdString());
    accept();
}

void ModifySubjectWnd::on_btnCancel_clicked()
{
    close();
}
