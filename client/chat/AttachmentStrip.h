#pragma once

#include <QWidget>

// What the strips of attached files share: they take drags of existing
// files, the Delete key removes the selected items, and leaving the strip
// ends the hover of an item. GUI thread.
class AttachmentStrip : public QWidget {
    Q_OBJECT
protected:
    explicit AttachmentStrip(QWidget* parent);

    // Removes the selected items.
    virtual void removeItems() = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

    // The item under the mouse, -1 for none.
    int m_hoverIndex = -1;
};
