#pragma once

#include <QPushButton>

// A painted two-part button: the left part does an action, the right part
// (an arrow) opens that action's options. Kind 0 is the screenshot button,
// kind 1 the send-file button. Clicks never raise QPushButton's own signals.
class UsrDefBtn : public QPushButton {
    Q_OBJECT
public:
    enum Kind { ScreenShot = 0, SendFile = 1 };
    // Flags of the state; the values that occur are 1, 2, 6 and 10.
    enum StateFlag { Normal = 1, MouseOver = 2, LeftPressed = 4, RightPressed = 8 };

    UsrDefBtn(int kind, QWidget* parent);

    int state() const { return m_state; }
    // 0 until the first paint, then the left picture's width + 8.
    int leftPartWidth() const { return m_leftWidth; }

signals:
    void signalFstBtnClicked();
    void signalSndBtnClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setState(int state);

    int m_state = Normal;
    int m_kind;
    int m_leftWidth = 0;
};
