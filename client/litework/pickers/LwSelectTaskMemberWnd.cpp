/*
 * Keeps the signed-in user fixed in the picked list while other people come and go. The
 * constructor adds him before a caller can add anyone. After that togglePerson and removePickedRow
 * ignore requests about him, and both removal slots go through removePickedRow to keep that rule.
 * The picked list widget is itself the result, which selectedMembers reads row by row.
 */
#include "client/litework/pickers/LwSelectTaskMemberWnd.h"

#include "client/app/User.h"
#include "client/framework/SignedInUid.h"

#include <QKeyEvent>
#include <QListWidget>

#include <climits>

namespace {

const int kRecentContacts = 20;

} // namespace

LwSelectTaskMemberWnd::LwSelectTaskMemberWnd(QWidget* parent, const QString& title, const std::string& text)
    : ContactPickerWnd(parent, Texts{":/wnd/groupinvite.xml", tr("已选联系人：%1"), QString(), 2, true, true},
                       INT_MAX),
      m_text(text)
{
    setResizable(false);
    setupUi();
    setWindowTitle(tr("任务成员"));
    // With no User object yet, the picker opens without its first row.
    if (const User* user = User::instance(false))
        addInvitee(user->uid, user->name);
    if (!title.isEmpty())
        setWindowTitle(title);
}

LwSelectTaskMemberWnd::~LwSelectTaskMemberWnd() = default;

void LwSelectTaskMemberWnd::fillRecent()
{
    addLatestContacts(kRecentContacts);
}

void LwSelectTaskMemberWnd::addInvitee(uint32_t uid, const QString& name)
{
    // The set holds ids once added, not rows still shown: a person added here and then removed is
    // not added again by a second call.
    if (m_addedOnce.insert(uid).second)
        addPickedUser(uid, name, userAvatar(uid));
}

std::map<uint32_t, std::string> LwSelectTaskMemberWnd::selectedMembers() const
{
    std::map<uint32_t, std::string> members;
    for (int i = 0; i < m_pickedList->count(); ++i) {
        const QListWidgetItem* row = m_pickedList->item(i);
        // Keyed by id, so the result runs in ascending id, not in the order of picking.
        members[row->data(IdRole).toUInt()] = row->data(NameRole).toString().toStdString();
    }
    return members;
}

void LwSelectTaskMemberWnd::togglePerson(const PersonClick& click)
{
    if (click.uid == signedInUid())
        return;
    ContactPickerWnd::togglePerson(click);
}

void LwSelectTaskMemberWnd::removePickedRow(QListWidgetItem* row)
{
    if (row && row->data(IdRole).toUInt() == signedInUid())
        return;
    ContactPickerWnd::removePickedRow(row);
}

bool LwSelectTaskMemberWnd::offersGroupBox(uint32_t, bool) const
{
    return true;
}

void LwSelectTaskMemberWnd::removeInviteItem(QListWidgetItem* row)
{
    removePickedRow(row);
}

void LwSelectTaskMemberWnd::slotRemoveInviteItem(const QModelIndex& index)
{
    // An invalid index has row -1, for which item() gives null; removePickedRow checks for null
    // before reading the id.
    removePickedRow(m_pickedList->item(index.row()));
}

void LwSelectTaskMemberWnd::on_btnMainOK_clicked()
{
    accept();
}

void LwSelectTaskMemberWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->ignore();
    QDialog::keyPressEvent(event);
}

void LwSelectTaskMemberWnd::reject()
{
    QDialog::reject();
}
