#pragma once

#include <QDialog>
#include <QPointer>
#include <QPolygon>

// A small yellow speech bubble that points down at an input field and tells
// the user what is wrong with it. The constructor lays it out above the field
// and shows it; the caller runs exec, which returns when a click outside
// closes it.
class InputTipWnd : public QDialog {
    Q_OBJECT
public:
    // Placement: 0 near the anchor's left end, 1 near its right end, 2 centred;
    // any other is laid out but not placed or shown. An empty text shows nothing.
    InputTipWnd(const QString& text, QWidget* anchor, int placement);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPolygon outline() const;
    void cutToBubble();
    void place();

    QPointer<QWidget> m_anchor;
    QString m_text;
    int m_placement;
};
