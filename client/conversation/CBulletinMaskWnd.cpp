/*
 * Covers the editor with a half-transparent shade and a white panel that shows the progress of a
 * publish and then its outcome. Picture upload reports move the bar once their room and message id
 * match those given through setRoomId and setMsgId. showResult replaces text and bar with an icon
 * and a message. After a failure the mask closes itself by timer; after a success it stays up
 * until its owner goes. placeMask keeps it over the editor when that is resized.
 */
#include "client/conversation/CBulletinMaskWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/WidgetHelpers.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

namespace {

const int kPanelWidth = 330;
const int kPanelHeight = 130;
const int kFailureCloseMs = 500;

} // namespace

CBulletinMaskWnd::CBulletinMaskWnd(const QRect& rect, QWidget* parent) : QWidget(parent), m_maskRect(rect)
{
    setObjectName(QStringLiteral("bulletinMask"));
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("maskPanel"));
    m_statusLabel = new QLabel(m_panel);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_iconLabel = new QLabel(m_panel);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    // There is no outcome yet; showResult brings the icon up.
    m_iconLabel->hide();
    m_resultLabel = new QLabel(m_panel);
    m_resultLabel->setObjectName(QStringLiteral("resultLabel"));
    m_progressBar = new QProgressBar(m_panel);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedSize(293, 5);
    // Queued, so reports raised during the send are handled only after the editor has passed on
    // the message id.
    connect(QtOrvanClient::instance(), &QtOrvanClient::imagesUploadReport, this,
            &CBulletinMaskWnd::slotImagesUploadReport, Qt::QueuedConnection);

    const QFont big = makeFont(QStringLiteral("微软雅黑"), 14);
    m_statusLabel->setFont(big);
    m_resultLabel->setFont(big);

    setMouseTracking(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0, 0, 0, 128));
    setPalette(shade);
    // A child widget does not fill its background from the palette by default, so without this the
    // shade would not be drawn.
    setAutoFillBackground(true);
    QPalette white = m_panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(white);
    m_panel->setAutoFillBackground(true);
    m_panel->setFixedSize(kPanelWidth, kPanelHeight);
    applyRect();

    m_statusLabel->move(21, 31);
    m_statusLabel->setText(tr("正在发布公告..."));
    m_statusLabel->adjustSize();
    setProgress(0);

    m_closeTimer = new QTimer(this);
    connect(m_closeTimer, &QTimer::timeout, this, &CBulletinMaskWnd::onTimer);
}

CBulletinMaskWnd::~CBulletinMaskWnd() = default;

void CBulletinMaskWnd::applyRect()
{
    setGeometry(m_maskRect);
    // Centres the panel in the mask's own coordinates: a mask of 830 by 600 puts it at 415 - 165 =
    // 250 and 300 - 65 = 235.
    m_panel->move(m_maskRect.width() / 2 - kPanelWidth / 2, m_maskRect.height() / 2 - kPanelHeight / 2);
}

void CBulletinMaskWnd::placeMask(QRect rect)
{
    m_maskRect = rect;
    applyRect();
}

void CBulletinMaskWnd::setRoomId(const std::string& roomId)
{
    m_roomId = roomId;
}

void CBulletinMaskWnd::setMsgId(const std::string& msgId)
{
    m_msgId = msgId;
}

void CBulletinMaskWnd::setProgress(int percent)
{
    m_progressBar->move(21, 87);
    m_progressBar->setValue(percent);
}

int CBulletinMaskWnd::progress() const
{
    return m_progressBar->value();
}

void CBulletinMaskWnd::slotImagesUploadReport(std::string roomId, std::string msgId, int count, int index)
{
    // Reports for all rooms and messages arrive here; both ids must match, or another publish
    // would move this bar.
    if (roomId != m_roomId || msgId != m_msgId)
        return;
    // Tested before the division, so a report of 0 out of 0 fills the bar and does not divide by
    // zero.
    if (count == index) {
        setProgress(100);
        return;
    }
    // A report without pictures to count carries no share.
    if (count <= 0)
        return;
    // The cast to double keeps the fraction, and int cuts it: picture 1 of 3 gives 33, where
    // whole-number division would give 0.
    setProgress(int(double(index) / count * 100));
}

void CBulletinMaskWnd::showResult(bool ok)
{
    m_statusLabel->hide();
    setProgress(100);
    m_progressBar->hide();
    m_iconLabel->setFixedSize(40, 40);
    m_iconLabel->move(80, 45);
    if (ok) {
        m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/images/MessageBox/ok.png")));
        m_resultLabel->setText(tr("公告发送成功"));
    } else {
        m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/images/MessageBox/error.png")));
        m_resultLabel->setText(tr("公告发送失败"));
        // Only a failure closes the mask from here, giving the content back for another try. On
        // success the editor closes by its own timer and takes the mask along.
        m_closeTimer->start(kFailureCloseMs);
    }
    m_iconLabel->show();
    m_resultLabel->setMinimumWidth(160);
    m_resultLabel->move(140, 50);
    m_resultLabel->adjustSize();
}

void CBulletinMaskWnd::onTimer()
{
    // Stopped first because the timer repeats. close only hides the mask here, so the editor's
    // pointer to it remains valid until the next publish deletes it.
    m_closeTimer->stop();
    close();
}
