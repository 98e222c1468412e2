#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QWidget>

class Menu;
class QPainter;

// One card of the attachment download strip: a received bulletin's file with
// its icon, name and download state. A click downloads the file into the
// user's file folder, or opens it once it is there; the context menu opens it
// or saves a copy. The strip paints the card (paintCard); the widget itself
// only takes the mouse on the card's rectangle. GUI thread.
class AttachmentObj : public QWidget {
    Q_OBJECT
public:
    AttachmentObj(QWidget* parent, const Orvan::FileInfo& file, int index);

    // Places the card for the number of cards per row and draws it.
    void paintCard(QPainter& painter, int perRow);
    // The status line's text as drawn.
    QString statusText() const;

    const Orvan::FileInfo& fileInfo() const { return m_file; }
    int state() const { return m_state; }
    bool expired() const { return m_expired; }
    Menu* menu() const { return m_menu; }

signals:
    void signalUpdate();

public slots:
    void slotMenuShow(const QPoint& pos);
    void slotSaveAs();
    void slotOpenAttach();
    void slotFileTransfer(Orvan::FileInfo fileinfo, Orvan::FileInfoExt fileinfoext);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void init();
    void openFile();
    void startDownload();
    QColor statusColour() const;

    Orvan::FileInfo m_file;
    int m_index;
    int m_state = 0;
    int m_percent = 0;
    bool m_expired = false;
    Menu* m_menu = nullptr;
};
