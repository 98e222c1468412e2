/*
 * Fills the confirmation with the friend's avatar and database name, then removes the friend on OK
 * or just closes on cancel.
 */
#include "client/dialogs/DelRosterWnd.h"

#include "client/app/AvatarWidget.h"
#include "client/app/QtOrvanClient.h"
#include "client/framework/PlainText.h"
#include "core/client/UserMngr.h"

#include <QBoxLayout>
#include <QLabel>

DelRosterWnd::DelRosterWnd(uint32_t uid, QWidget* parent) : BaseWnd(parent), m_uid(uid)
{
    loadDescription(":/wnd/delFrindConfirm.xml");
    setResizable(false);
    auto* avatar = new AvatarWidget(this);
    avatar->setObjectName("btnAvatar");
    avatar->setFixedSize(50, 50);
    // The avatar is for display only: disabled, it takes no clicks.
    avatar->setEnabled(false);
    avatar->setUserAvatar(uid);
    if (auto* row = findChild<QBoxLayout*>("userLayout"))
        row->insertWidget(0, avatar, 0, Qt::AlignTop);
    // Set as plain text, so markup in a name is shown and not rendered.
    if (auto* name = findChild<QLabel*>("labelName"))
        setPlainText(name,
                     QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(uid)));
}

void DelRosterWnd::on_btnOK_clicked()
{
    QtOrvanClient::instance()->UsrMngr()->RemoveFriend(m_uid);
    accept();
}

void DelRosterWnd::on_btnCancel_clicked()
{
    reject();
}
