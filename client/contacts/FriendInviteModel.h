#pragma once

#include "client/contacts/FriendNodes.h"

#include <QAbstractListModel>

#include <list>

// The received friend invitations of the validation window, newest first:
// role 257 the inviter's uid, 258 his name, 259 whether the user answered it
// in this window. Several rows may carry one uid, but only one of them
// unhandled; lookups by uid see unhandled rows only. The validation window
// owns the one model and puts an accept widget on each row it announces
// through rowWidgetWanted. GUI thread.
class FriendInviteModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { UidRole = 257, NameRole = 258, HandledRole = 259 };

    // Loads the stored invitations.
    FriendInviteModel();
    ~FriendInviteModel() override;

    // The validation window's model while that window exists, else null.
    static FriendInviteModel* current();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Inserts a new unhandled row on top, or raises the user's unhandled row.
    void addInvite(const FriendInviteNode& invite);
    // The unhandled row of the user, or -1.
    int findUnhandled(uint32_t uid) const;
    // The row marked handled, or -1 when the user has no unhandled row.
    int markHandled(uint32_t uid);
    void removeInvite(uint32_t uid);
    void removeRow(int row);
    void clearAll();

signals:
    // A new row at index wants its accept widget.
    void rowWidgetWanted(uint uid, const QString& name, const QModelIndex& index);

private:
    std::list<FriendInviteNode> m_invites;
};
