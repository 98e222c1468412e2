/*
 * Offers two names as radio buttons and turns the checked button's id into the value choice()
 * returns. The constructor writes the names on the buttons, and OK stores the choice before
 * accepting, so it is ready when exec returns.
 */
#include "client/dialogs/SelectNameAboutAddtoGrp.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "core/client/UserMngr.h"

#include <QAbstractButton>
#include <QButtonGroup>

SelectNameAboutAddtoGrp::SelectNameAboutAddtoGrp(QWidget* parent, const QString& orgName)
    : BaseWnd(parent), m_orgName(orgName)
{
    loadDescription(QStringLiteral(":/wnd/selectRealName.xml"), true);
    m_buttonGroup = findChild<QButtonGroup*>(QStringLiteral("buttonGroup"));
    m_buttonGroup->button(-2)->setText(tr("%1（管理员给的组织姓名）").arg(m_orgName));
    Orvan::UserInfo info;
    User* user = User::instance(false);
    UserMngr* users = QtOrvanClient::instance()->UsrMngr();
    // Without a signed-in user or a profile, the button keeps the text of the description.
    if (user && users && users->GetUserInfo(user->uid, info, false))
        m_buttonGroup->button(-3)->setText(QString::fromStdString(info.name));
    setWindowTitle(tr("设置"));
    setResizable(false);
}

SelectNameAboutAddtoGrp::~SelectNameAboutAddtoGrp() = default;

void SelectNameAboutAddtoGrp::on_btnOK_clicked()
{
    // Button -2, the administrator's name, gives 0; button -3, the own name, gives -1.
    m_choice = m_buttonGroup->checkedId() + 2;
    accept();
}

void SelectNameAboutAddtoGrp::on_buttonGroup_buttonClicked(int id)
{
    if (QAbstractButton* button = m_buttonGroup->button(id))
        button->setChecked(true);
}
