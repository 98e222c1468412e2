#pragma once

#include "client/contacts/OrgNodes.h"

#include <QAbstractListModel>

#include <list>

// The received organisation invitations of the validation window, newest
// first; each row's record in role 256 ("OrgInviteData*"), its handled flag
// in role 257. A group id names an invitation; among rows of one group only
// an unhandled one is pending. The validation window owns the one model and
// puts an accept and refuse widget on each row it announces through
// rowWidgetWanted. GUI thread.
class OrgInviteModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { InviteRole = 256, HandledRole = 257 };

    // Loads the stored invitations.
    explicit OrgInviteModel(QObject* parent = nullptr);
    ~OrgInviteModel() override;

    // The validation window's model while that window exists, else null.
    static OrgInviteModel* current();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Inserts a new pending row on top, or raises the group's pending row.
    void addInvite(const OrgInviteData& invite);
    // The row marked handled, or -1 when the group has no pending row.
    int markHandled(unsigned groupId);
    void clearAll();

signals:
    // A new row at index wants its accept and refuse widget.
    void rowWidgetWanted(OrgInviteData* invite, const QModelIndex& index);

private:
    std::list<OrgInviteData> m_invites;
};
