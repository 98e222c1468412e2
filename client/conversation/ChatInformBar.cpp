/*
 * Keeps a list of kind and text pairs and shows the last one in the label. Closing takes two
 * steps: a close request only starts the animation, and finishAnimation, connected to the
 * animation's finished signal, drops the last entry and then shows the one beneath it or closes
 * the widget. An accepted tip overwrites the last entry, while a mention is stacked on top with
 * kind 0.
 */
#include "client/conversation/ChatInformBar.h"

#include "client/app/CoreMetaTypes.h"
#include "client/framework/UiLoader.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {

bool isStateTip(int kind)
{
    // Kind 0, used by setMention, lies outside both ranges, so a mention as last entry never holds
    // back a tip.
    return kind >= 1 && kind <= 99;
}

bool isRefusal(int kind)
{
    return kind >= 100 && kind <= 201;
}

int widthOf(const QWidget* widget)
{
    return widget ? widget->width() : 0;
}

} // namespace

ChatInformBar::ChatInformBar(QWidget* parent) : QWidget(parent)
{
    registerCoreMetaTypes(); // lookUpMsg carries a std::string
    setWindowFlags(Qt::SubWindow);
    setAttribute(Qt::WA_StyledBackground);
    loadUiInto(QStringLiteral(":/ui/chatinformbar.ui"), this);
    m_label = findChild<QLabel*>(QStringLiteral("label"));
    if (m_label) {
        // Peers' words stay words: never markup.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
    }
    // Connects on_btnClose_clicked by the child's object name, so the ui file must have created
    // the children first.
    QMetaObject::connectSlotsByName(this);
    m_animation.fadeOpacity(this, 0.0, 1.0);
    connect(&m_animation, &WndAnimation::finished, this, &ChatInformBar::finishAnimation);
}

ChatInformBar::~ChatInformBar() = default;

QString ChatInformBar::shownText() const
{
    return m_label ? m_label->text() : QString();
}

void ChatInformBar::showEntry(const QString& text)
{
    m_animation.start(false);
    if (m_label)
        m_label->setText(text);
}

void ChatInformBar::setTip(int kind, const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_entries.isEmpty()) {
        m_entries.append(qMakePair(kind, text));
    } else {
        // With state tip 5 showing, refusal 103 is dropped. With 103 showing, 202 is dropped but
        // state tip 5 replaces it.
        const int last = m_entries.last().first;
        if ((isStateTip(last) && kind >= 100) || (isRefusal(last) && kind >= 202))
            return;
        m_entries.last() = qMakePair(kind, text);
    }
    showEntry(text);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(kTipMs);
    connect(timer, &QTimer::timeout, this, &ChatInformBar::on_btnClose_clicked);
    connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
}

void ChatInformBar::setMention(const QString& text, std::string msgId)
{
    // One id is held, so a click looks up the latest mention even when several are stacked.
    m_msgId = std::move(msgId);
    showEntry(text);
    m_entries.append(qMakePair(0, text));
    m_clickable = true;
}

void ChatInformBar::hideTip(int kind)
{
    int found = -1;
    for (int i = 0; i < m_entries.size() && found < 0; ++i) {
        if (m_entries[i].first == kind)
            found = i;
    }
    if (found < 0)
        return;
    // The shown entry has to stay in the list until finishAnimation removes it. If the kind occurs
    // twice, the shown entry goes first.
    if (m_entries.last().first == kind)
        on_btnClose_clicked();
    else
        m_entries.removeAt(found);
}

int ChatInformBar::barHeight(int width) const
{
    const QFont font = m_label ? m_label->font() : this->font();
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(shownText());
    const int room = width - widthOf(findChild<QWidget*>(QStringLiteral("icon"))) -
                     widthOf(findChild<QWidget*>(QStringLiteral("btnClose")));
    // Without room for text the bar keeps one line.
    const int lines = room > 0 ? (textWidth + room - 1) / room : 1;
    // The line count rounds up: text 250 wide in a room of 100 gives (250 + 99) / 100 = 3 lines,
    // and a font height of 16 then gives 3 * 16 + 7 = 55. Empty text gives 0 lines and a height of
    // 7.
    return lines * metrics.height() + 7;
}

void ChatInformBar::on_btnClose_clicked()
{
    m_animation.start(true);
}

void ChatInformBar::finishAnimation()
{
    if (m_entries.isEmpty())
        return;
    m_entries.removeLast();
    if (m_entries.isEmpty()) {
        close();
        return;
    }
    showEntry(m_entries.last().second);
}

void ChatInformBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_clickable)
        return;
    // The id is copied and the state reset before the signal, so a press handled during the emit
    // finds nothing left to look up.
    const std::string msgId = m_msgId;
    m_msgId.clear();
    m_clickable = false;
    emit lookUpMsg(msgId);
    on_btnClose_clicked();
}

void ChatInformBar::closeEvent(QCloseEvent* event)
{
    m_msgId.clear();
    QWidget::closeEvent(event);
}
