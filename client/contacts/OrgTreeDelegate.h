#pragma once

#include <QStyledItemDelegate>

#include <vector>

// Paints the organisation tree's rows, indented by depth (the view has no
// indentation): group rows with their arrows and the pinned background, the
// invitation row with its badge, member rows with avatar, name and, for
// members who have not joined, "[未注册]" or "[未加入]".
class OrgTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Forgets the member rows' size when the view's style or font changes.
    explicit OrgTreeDelegate(QWidget* view = nullptr);
    ~OrgTreeDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Member rows give the model no text, picture or size of their own, so
    // their size depends on the view's option alone: asked of the style once
    // per option, not once per row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MemberSize {
        QStyleOptionViewItem option;
        QSize size;
    };

    void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const struct NodeData* node,
                    QRect rect) const;
    void paintMember(QPainter* painter, const struct OrgMemberNode& member, QRect rect) const;

    mutable std::vector<MemberSize> m_memberSizes;
};
