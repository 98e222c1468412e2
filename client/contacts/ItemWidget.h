#pragma once

#include <QWidget>

namespace Orvan {
struct MemberInfo;
}
class QLabel;
class QLineEdit;

// One detail row under a card's organisation row: a caption and the value,
// the e-mail address as a mail link.
class ItemWidget : public QWidget {
    Q_OBJECT
public:
    // Kinds 4 to 8 are the first five custom fields, 9 the notice that
    // nothing is set, 10 and above the custom fields after the fifth.
    enum Kind {
        Name = 0,
        Position = 1,
        Telephone = 2,
        Email = 3,
        FirstCustom = 4,
        Notice = 9,
        MoreCustom = 10
    };
    static int customKind(int index) { return index < 5 ? FirstCustom + index : MoreCustom + index - 5; }
    static int customIndex(int kind) { return kind < Notice ? kind - FirstCustom : kind - MoreCustom + 5; }

    ItemWidget(int kind, const Orvan::MemberInfo& member, int height, int leftMargin,
               QWidget* parent = nullptr);

    int kind() const { return m_kind; }
    QLabel* caption() const { return m_caption; }
    QLabel* valueLabel() const { return m_valueLabel; }
    QLineEdit* valueEdit() const { return m_valueEdit; }

public slots:
    void emailClicked(const QString& link);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setValue(const QString& caption, const QString& value);
    // The link shows as much of the address as fits beside the caption.
    void showEmail();

    int m_kind;
    QLabel* m_caption = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    QString m_email;
};
