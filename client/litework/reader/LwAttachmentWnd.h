#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/chat/AttachmentStrip.h"
#include "client/litework/reader/LwAttachItem.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QUrl>

#include <string>
#include <vector>

// The strip under a reply input: the files attached to the reply (mode 0),
// each uploaded at once through the file transfer manager and followed to its
// end, or the pictures (mode 1), whose uploads the work-item core reports
// through the panel (setPictureUploadResult). Items are selected by a click
// or a dragged band, removed by their delete button or the Delete key and
// opened by a double click. Closing empties it; it stays usable. A drag of
// files is allowed over it, but it takes no drop itself: adding is the
// panel's, which applies its own limits first. GUI thread.
class LwAttachmentWnd : public AttachmentStrip {
    Q_OBJECT
public:
    // itemWidth: width of a file cell (the panels pass 146).
    LwAttachmentWnd(QWidget* parent, int itemWidth, int mode);
    ~LwAttachmentWnd() override;

    // Files: nothing of the batch is added when one fails the checks; paths
    // that are no regular file or are listed already are skipped, but the
    // whole batch counts. Pictures: upload at once; a tenth picture counted
    // refuses the batch.
    void addFiles(const QStringList& paths, bool asFiles);
    void addUrls(const QList<QUrl>& urls, bool asFiles);
    // Fixes the height for the items and the width.
    void relayout();
    // A file's upload failed.
    bool hasFailedItem() const;
    // The core's answer for a reply picture: 33 uploaded (with its URL), 35
    // failed; other codes change nothing.
    void setPictureUploadResult(int code, const std::string& localPath, const std::string& url,
                                const std::string& cachePath);

    int mode() const { return m_mode; }
    const QList<LwAttachItem>& items() const { return m_items; }
    // File records of the finished uploads, in the order reported.
    const std::vector<int>& uploadedFileIds() const { return m_uploadedFileIds; }
    // Counted as added: files by batch size, pictures that could be read;
    // each item removed counts one less.
    int fileCount() const { return m_fileCount; }
    int pictureCount() const { return m_pictureCount; }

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
    void closeEvent(QCloseEvent* event) override;
    void removeItems() override;

private:
    void addFileItems(const QStringList& paths);
    void addFile(const QString& path);
    void addPictures(const QStringList& paths);
    void tell(const QString& text, bool withCancel);
    void release(const LwAttachItem& item);
    void layoutItems();
    void drawFileCell(QPainter& painter, const LwAttachItem& item) const;
    int hitTest(const QPoint& point, bool selecting);
    QRect band() const;

    QList<LwAttachItem> m_items;
    std::vector<int> m_uploadedFileIds;
    bool m_dragging = false;
    bool m_pressed = false;
    QPoint m_pressPos;
    QPoint m_currentPos;
    int m_pressedIndex = -1;
    int m_hitPart = 0; // 0 nothing, 1 a delete button, 2 an item's body
    int m_itemWidth;
    int m_mode;
    int m_pictureCount = 0;
    int m_fileCount = 0;
};
