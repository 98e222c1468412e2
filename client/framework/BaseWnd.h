#pragma once

#include "client/framework/WndDescription.h"

#include <QDialog>

class QLineEdit;

// The frameless, skinned dialog under the program's windows. A window class
// derives from it and calls loadDescription with its description under
// ":/wnd/" right after construction. It then has its Designer form (children
// reached by object name, slots on_<object>_<signal> connected by name), the
// painted background inside a translucent shadow band, title and icon, the
// system buttons, moving by dragging, resizing by the edges and maximising by
// a double click on the caption. A shown window deletes itself when closed;
// one run through exec belongs to its caller.
class BaseWnd : public QDialog {
    Q_OBJECT
public:
    explicit BaseWnd(QWidget* parent = nullptr);
    ~BaseWnd() override;

    // The skin's default description with the file at path over it: title,
    // form, contents margins, system buttons. With connectSlots, this
    // window's slots named on_<object>_<signal> are connected to the form.
    void loadDescription(const QString& path, bool connectSlots = true);

    // Runs the window modal to its parent and keeps it alive after it closes;
    // closing or rejecting it gives 0.
    int exec() override;
    // A message box over this window: 1 OK, 2 Cancel or closed, 0 Escape.
    int msgBox(const QString& title, const QString& text, bool withCancel = false);
    // Shows the window as a pop-up (it closes at a click outside it), without
    // the system's drop shadow, raised and active.
    void bringToFront();
    // Edge resizing, on at first; fixed-layout dialogs switch it off.
    void setResizable(bool on);
    bool isResizable() const { return m_resizable; }
    // Shows the window; with activate also unminimised, raised and active.
    void showWindow(bool activate);

    const WndDescription& description() const { return m_description; }
    // The description's form, null without one.
    QWidget* form() const { return m_form; }
    // The system buttons, null without them.
    QWidget* sysButtons() const { return m_sysButtons; }

    // Shown, no button becomes the default one by itself: Enter in an edit
    // box does what the box does, and presses only a button made the default
    // on purpose (setDefault) or the one that has the focus.
    void setVisible(bool visible) override;

public slots:
    void show();
    // Only while the window is modal; otherwise nothing happens.
    void accept() override;
    void reject() override;

protected:
    // Line edits that the window filters get the program's edit menu.
    bool eventFilter(QObject* object, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUpSysButtons();
    void grabEdges();
    QMargins hiddenBand() const;
    void resizeBy(const QPoint& mouse);
    void updateShadowMask();
    void execEditMenu(QLineEdit* edit);

    WndDescription m_description;
    QWidget* m_sysButtons = nullptr;
    QWidget* m_form = nullptr;
    bool m_resizable = true;
    // Without compositing the shadow band is cut away and edges are measured
    // from the painted window.
    bool m_shadowHidden = false;
    QPoint m_dragOffset;
    int m_resizeBorder = 6;
    int m_edges = 0;
};
