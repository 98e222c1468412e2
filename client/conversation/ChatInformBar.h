#pragma once

#include "client/framework/WndAnimation.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <string>

class QLabel;
class QTimer;

// A one-line (wrapping) bar over the top of a conversation's message view.
// As the tip bar it shows refusals and warnings by kind: a state tip (1 to
// 99) is not pushed aside by a refusal (100 to 201), nor a refusal by a
// minor notice (202 and above); each shown tip closes itself after 10 s.
// As the mention bar it shows the latest message that mentions the user
// until closed or clicked (lookUpMsg). It fades in and out over 400 ms;
// texts are shown as plain text. GUI thread.
class ChatInformBar : public QWidget {
    Q_OBJECT
public:
    // How long an accepted tip stays.
    static constexpr int kTipMs = 10000;

    explicit ChatInformBar(QWidget* parent = nullptr);
    ~ChatInformBar() override;

    void setTip(int kind, const QString& text);
    void setMention(const QString& text, std::string msgId);
    // Drops the entry of that kind (the shown one fades out).
    void hideTip(int kind);
    // The height the bar needs at that width.
    int barHeight(int width) const;

    // The entries, the shown one last.
    QList<QPair<int, QString>> entries() const { return m_entries; }
    QString shownText() const;

signals:
    void lookUpMsg(std::string strMsgId);

public slots:
    void on_btnClose_clicked();
    void finishAnimation();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showEntry(const QString& text);

    QLabel* m_label = nullptr;
    QList<QPair<int, QString>> m_entries;
    WndAnimation m_animation;
    std::string m_msgId;
    bool m_clickable = false;
};
