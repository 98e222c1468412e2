#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <cstdint>
#include <map>

struct SearchItemNode;

// Paints the search results: grey category headers, results with avatar (a
// painted row asks for a photo not read yet) and the search text in red, the
// highlight bar on the current row and, in pickers, a check box per result.
// Holds the picker's checked users. Its parent is the view.
class PYSearchListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Kinds of a checked user: the rows of every category, only the
    // organisation-member rows, only the friend rows.
    enum CheckKind { CheckAll = 0, CheckMember = 1, CheckFriend = 2 };

    explicit PYSearchListDelegate(QObject* parent);
    ~PYSearchListDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // uid 0: nothing. A user checked already keeps his first kind;
    // unchecking removes him for every kind. Callers repaint.
    void setChecked(uint32_t uid, bool checked, int kind);
    // Repaints the view when the row changes.
    void setCurrent(const QModelIndex& index);
    QModelIndex current() const { return m_current; }
    // Whether the result row shows a checked box.
    bool showsChecked(const SearchItemNode& item) const;
    const std::map<uint32_t, int>& checked() const { return m_checked; }

    bool checkable = false;
    bool selfChecked = true;

private:
    void paintResult(QPainter* painter, const QRect& rect, const SearchItemNode& item) const;

    QPersistentModelIndex m_current;
    std::map<uint32_t, int> m_checked;
};
