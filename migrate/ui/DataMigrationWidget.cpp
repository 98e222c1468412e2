/*
 * Draws the progress window and shows the outcome of the migration. The timer and onProgress only
 * change state and ask for a repaint; paintEvent draws everything from that state. Accounts left
 * behind are gathered silently and appear only if onClose gets a negative code, so they have to
 * arrive before it.
 */
#include "migrate/ui/DataMigrationWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>

// The resources come from a static library: registered by hand, outside any namespace.
static void loadResources()
{
    Q_INIT_RESOURCE(OrvanMigrate);
}

namespace {

const char* const kWindowIcon = ":/OrvanMigrate/window_icon.png";
const char* const kLogo = ":/OrvanMigrate/logo.png";

} // namespace

DataMigrationWidget::DataMigrationWidget(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
{
    loadResources();
    setWindowTitle(QObject::tr("WindowTitle"));
    setWindowIcon(QIcon(kWindowIcon));
    // Without this the half-transparent colours of paintEvent would not let the desktop show
    // through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    // Centring uses rect(), so the fixed size must be set first. Without a screen the window stays
    // where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_timer = new QTimer(this);
    m_timer->setInterval(kDotIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &DataMigrationWidget::onTimer);
    m_timer->start();
}

void DataMigrationWidget::onTimer()
{
    // The count starts at 3, so the first tick gives 0, followed by 1, 2 and 3.
    m_dotCount = (m_dotCount + 1) % 4;
    update();
}

void DataMigrationWidget::onProgress(const QString& account, const QString& step)
{
    m_progress = account + QLatin1Char(' ') + step;
    update();
}

void DataMigrationWidget::onLeftBehind(const QString& account, const QString& step)
{
    m_leftBehind << account + QStringLiteral(": ") + step;
}

void DataMigrationWidget::onClose(int code)
{
    if (code >= 0) {
        close();
        return;
    }
    QString text = QObject::tr("Error_Infor");
    if (!m_leftBehind.isEmpty())
        text += QStringLiteral("\n\n") + QObject::tr("Error_Detail") + QLatin1Char('\n') +
                m_leftBehind.join('\n');
    QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
    // Account names and steps are shown literally, even if they look like markup.
    box.setTextFormat(Qt::PlainText);
    // Blocks until the user dismisses the box; only then are the worker and the event loop told to
    // end.
    box.exec();
    emit toClose();
    QApplication::exit(code);
}

void DataMigrationWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    // A soft frame, fading in towards the panel.
    for (int i = 0; i < 5; ++i) {
        // The opacity runs 0, 30, 60, 90, 120 from the outside in, and the last pen also outlines
        // the panel below.
        painter.setPen(QColor(255, 255, 255, 30 * i));
        painter.drawRoundedRect(rect().adjusted(i, i, -i, -i), 3, 3, Qt::AbsoluteSize);
    }
    painter.setBrush(QColor(0, 0, 0, 120));
    painter.drawRoundedRect(rect().adjusted(5, 5, -5, -5), 3, 3, Qt::AbsoluteSize);

    const QPixmap logo(kLogo);
    if (!logo.isNull())
        painter.drawPixmap(20, 15, logo);

    painter.setFont(QFont(QObject::tr("Font_Name"), 14, 10, false));
    painter.setPen(Qt::white);
    painter.drawText(100, 40, QObject::tr("Show_Infor") + QString(m_dotCount, QLatin1Char('.')));
    if (!m_progress.isEmpty()) {
        painter.setFont(QFont(QObject::tr("Font_Name"), 8));
        // In a window 300 wide the line gets 192 pixels and ends 8 before the right edge; longer
        // text is cut with an ellipsis.
        const QRect line(100, 46, width() - 108, 18);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(m_progress, Qt::ElideRight, line.width()));
    }
}
