/*
 * Builds the recipient chooser for mass messages on top of the shared contact picker. The
 * constructor fills the right-hand list from the caller's recipients, clicks change it, and
 * recipients() reads the result back from its rows, so no second copy of the choice is kept here.
 * OK passes that list to the HandOver callback and closes the window. openMembSelectWnd decides
 * where the callback leads.
 */
#include "client/conversation/GrpSendMembSelectWnd.h"

#include "client/conversation/GrpSendMsgWnd.h"
#include "client/framework/SignedInUid.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>

namespace {

const int kLimit = 1000;
const int kLatestContacts = 20;

} // namespace

GrpSendMembSelectWnd::GrpSendMembSelectWnd(QWidget* parent, const RecipientList& recipients, HandOver handOver)
    : ContactPickerWnd(parent,
                       Texts{":/wnd/grpSendMembSelectWnd.xml", tr("已选联系人：%1/%2"), tr("已经达到最大人数"), 1,
                             false, true},
                       kLimit),
      m_handOver(std::move(handOver))
{
    setResizable(false);
    setupUi();
    // Preloaded users do not pass through togglePerson, so the own uid has to be filtered here as
    // well. With own uid 7, the list 5, 7, 9 preloads 5 and 9.
    const uint32_t me = signedInUid();
    for (const auto& recipient : recipients) {
        if (recipient.first != me)
            addPickedUser(recipient.first, QString::fromStdString(recipient.second), userAvatar(recipient.first));
    }
}

GrpSendMembSelectWnd::~GrpSendMembSelectWnd() = default;

void GrpSendMembSelectWnd::fillRecent()
{
    addLatestContacts(kLatestContacts);
}

void GrpSendMembSelectWnd::togglePerson(const PersonClick& click)
{
    // Swallows a click on the user's own entry before the base can add it.
    if (click.uid == signedInUid())
        return;
    ContactPickerWnd::togglePerson(click);
}

RecipientList GrpSendMembSelectWnd::recipients() const
{
    RecipientList chosen;
    // Id and name come from the item's data roles, not from its displayed text. Row order is kept,
    // and no rows give an empty list.
    for (int i = 0; i < m_pickedList->count(); ++i) {
        const QListWidgetItem* row = m_pickedList->item(i);
        chosen.emplace_back(row->data(IdRole).toUInt(), row->data(NameRole).toString().toStdString());
    }
    return chosen;
}

void GrpSendMembSelectWnd::on_btnMainOK_clicked()
{
    // Both early returns leave the picker open with the choice intact.
    if (refuseOffline())
        return;
    const RecipientList chosen = recipients();
    if (chosen.empty())
        return;
    // Calling an empty std::function would throw, hence the test. The hand-over runs before
    // close(), because closing ends this object and m_handOver with it.
    if (m_handOver)
        m_handOver(chosen);
    close();
}

void GrpSendMembSelectWnd::keyPressEvent(QKeyEvent* event)
{
    // An ignored key travels on to the parent widget, while an accepted one ends here. The base
    // handler is not called for either.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->ignore();
    else
        event->accept();
}

void openMembSelectWnd(const RecipientList& recipients, GrpSendMsgWnd* owner, QWidget* parent)
{
    GrpSendMembSelectWnd::HandOver handOver = openGrpSendMsgWndWith;
    if (owner) {
        // The picker is not modal, so the owner can be destroyed while it is open. QPointer then
        // turns null and the list goes to a new window instead of a dangling pointer.
        handOver = [window = QPointer<GrpSendMsgWnd>(owner)](const RecipientList& chosen) {
            if (window)
                window->setRecipients(chosen);
            else
                openGrpSendMsgWndWith(chosen);
        };
    }
    auto* picker = new GrpSendMembSelectWnd(parent, recipients, std::move(handOver));
    picker->showNormal();
    picker->raise();
}
