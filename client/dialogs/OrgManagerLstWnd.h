#pragma once

#include "core/db/DirectoryRecords.h"

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

// One administrator in the organisation card's grid: the photo (the person
// picture without one) with the name under it; a left click opens his card.
class OrgAdminAvatar : public QWidget {
    Q_OBJECT
public:
    explicit OrgAdminAvatar(QWidget* parent);

    // The member record and the user's stored name, used when the record has none.
    void setMember(const Orvan::MemberInfo& member, const QString& displayName);
    // Draws the avatar at its place in the grid (five to a row) and moves
    // itself there.
    void paint(QPainter* painter, int index);

    const Orvan::MemberInfo& member() const { return m_member; }
    QString caption() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Orvan::MemberInfo m_member;
    QString m_displayName;
    QPixmap m_photo;
};

// The organisation's administrators as a grid of avatars under "管理员",
// read once when the card is built.
class OrgManagerLstWnd : public QWidget {
    Q_OBJECT
public:
    explicit OrgManagerLstWnd(unsigned rootGroupId, QWidget* parent = nullptr);
    ~OrgManagerLstWnd() override;

    const std::vector<unsigned>& admins() const { return m_admins; }
    OrgAdminAvatar* avatarAt(size_t index) const { return m_avatars.at(index); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    unsigned m_rootGroupId;
    std::vector<unsigned> m_admins;
    std::vector<OrgAdminAvatar*> m_avatars;
};
