#pragma once

#include <QTextBrowser>

class QMouseEvent;
class QTextCharFormat;
class QUrl;

// A read-only rich-text view that opens web links itself (through the
// shell's link opener), keeps its horizontal scroll bar off, turns link-like
// text into links and reports double clicks on pictures. GUI thread.
class TextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TextBrowser(QWidget* parent = nullptr);
    ~TextBrowser() override;

    // The address a clicked link opens: "http://" put before a text without
    // scheme; empty for anything but http, https and ftp (files, other
    // schemes and "\\" network paths are never opened from a message).
    static QString webLinkOf(const QUrl& link);

signals:
    void viewImage(const QString& file);

protected slots:
    void slotAnchorClicked(const QUrl& link);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The character format under a viewport point.
    QTextCharFormat charFormatAt(const QPoint& pos) const;
};
