#pragma once

#include <QObject>
#include <QTextBlock>
#include <QTextCursor>

class QEvent;
class QPoint;
class QTextEdit;
class TxButton;

// Follows the mouse over a chat view's viewport: finds the message paragraph
// and the button under it, keeps the buttons' hover and pressed marks, sets
// the mouse cursor, and reports what happened as track events. Its parent is
// the view (a QTextEdit). GUI thread.
class TxTracker : public QObject {
    Q_OBJECT
public:
    enum Event {
        EnterBlock = 1,
        Click = 2,
        DoubleClick = 3,
        LeaveBlock = 4,
        Move = 5,
        HoverChanged = 6,
        ButtonClick = 7,
        ContextMenu = 8,
    };

    explicit TxTracker(QObject* view);
    ~TxTracker() override;

    // The view's viewport events (press, release, double click, move, leave,
    // context menu); true only for a context menu that a receiver handled.
    bool trackViewportEvent(QEvent* event);
    // The message paragraph and the button at a viewport point; always true.
    bool hitTest(const QPoint& pos, QTextBlock* paragraph, TxButton** button);
    // Forgets the hovered and pressed buttons and restores the arrow cursor.
    void reset();
    int hoverButtonId() const;
    QTextCursor cursor() const { return m_cursor; }
    QTextBlock trackedBlock() const { return m_tracked; }

signals:
    void trackEvent(int event, bool& handled);

private:
    QTextEdit* view() const;
    bool raise(int event);
    void repaint();
    void setViewportCursor(Qt::CursorShape shape);
    void onPress(const QPoint& pos);
    // Hit-tests a release or double click; true when it is in the paragraph
    // the press was in, which becomes the tracked one.
    bool endsInPressedBlock(const QPoint& pos, TxButton** button);
    void onRelease(const QPoint& pos, bool left);
    void onDoubleClick(const QPoint& pos, bool left);
    void onMove(const QPoint& pos);
    void onLeave();

    QTextBlock m_tracked;
    QTextBlock m_pressedBlock;
    QTextCursor m_cursor;
    TxButton* m_hovered = nullptr;
    TxButton* m_pressed = nullptr;
    bool m_left = false;
};
