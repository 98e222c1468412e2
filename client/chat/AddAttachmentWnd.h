#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/chat/AttachmentItem.h"
#include "client/chat/AttachmentStrip.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QUrl>

#include <string>
#include <vector>

// The strip of files attached to a bulletin or a work item before it is
// published: a card per file with its icon, name and upload progress. Every
// file is uploaded at once, without a chat message. The host publishes when
// nothing failed and every card finished (uploadedFileIds then holds an id per
// card), and removes the strip at signalNoAttachment. GUI thread.
class AddAttachmentWnd : public AttachmentStrip {
    Q_OBJECT
public:
    AddAttachmentWnd(QWidget* parent, int maxCount);
    ~AddAttachmentWnd() override;

    // Files from a file dialog; nothing of the list is added when one of them
    // fails the checks.
    void addFiles(const QStringList& paths, const std::string& serviceType);
    // Dropped or pasted files; service "chat".
    void addUrls(const QList<QUrl>& urls);
    // 64 pixels for one row of cards, else 123 (two rows).
    void updateHeight();
    bool hasFailed() const;
    int count() const { return m_items.size(); }
    const std::vector<int>& uploadedFileIds() const { return m_uploadedFileIds; }
    const QList<AttachmentItem>& items() const { return m_items; }
    // What a card's bottom line says: the file's size once uploaded,
    // "添加失败" after a failure; empty while it uploads (a progress bar).
    static QString cardStatusText(const AttachmentItem& item);

signals:
    void signalNoAttachment();

public slots:
    void slotFileTransfer(Orvan::FileInfo fileinfo, Orvan::FileInfoExt fileinfoext);
    void slotUsrOffline();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void removeItems() override;

private:
    bool checkCount(int added);
    bool checkFile(const QString& path);
    bool checkFiles(const QStringList& paths);
    void addFile(const QString& path, const std::string& serviceType);
    void releaseItem(const AttachmentItem& item);
    void layoutItem(int index);
    void drawFileItem(QPainter& painter, const AttachmentItem& item);
    int hitTest(const QPoint& point, bool select);
    QRect rubberRect() const;
    void selectInRect(const QRect& rect);
    void openItem(int index);
    int ownerMsgBox(const QString& text, bool withCancel);

    QList<AttachmentItem> m_items;
    std::vector<int> m_uploadedFileIds;
    bool m_selecting = false;
    bool m_pressed = false;
    QPoint m_pressPos;
    QPoint m_dragPos;
    int m_deleteIndex = -1;
    int m_hoverPart = 0;
    int m_maxCount;
};
