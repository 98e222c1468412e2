/*
 * Edits a task's end and reminder advance in memory: init copies m_end and m_advance into the
 * controls, and only the OK button copies them back before done(1).
 */
#include "client/litework/lists/LwTaskTimeWnd.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>

namespace {

// Indexed by the combo box row, so the order must match the items that init adds: row 2 is one
// week, 7 days.
const int kAdvanceDays[] = {1, 2, 7};

} // namespace

LwTaskTimeWnd::LwTaskTimeWnd(QWidget* parent) : BaseWnd(parent)
{
    loadDescription(QStringLiteral(":/wnd/LiteWork/LwTaskTimeWnd.xml"), true);
    setResizable(false);
    m_dateEdit = findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit"));
    m_advanceList = findChild<QComboBox*>(QStringLiteral("comboBox"));
    setWindowTitle(tr("修改任务到期时间"));
}

LwTaskTimeWnd::~LwTaskTimeWnd() = default;

void LwTaskTimeWnd::init()
{
    if (m_dateEdit)
        m_dateEdit->setDateTime(m_end);
    if (!m_advanceList)
        return;
    m_advanceList->clear();
    m_advanceList->addItems({tr("提前1天"), tr("提前2天"), tr("提前1周")});
    m_advanceList->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
    // An advance that is not in kAdvanceDays, such as the initial 0, shows the first entry, and OK
    // then stores 1.
    int current = 0;
    for (int i = 0; i < 3; ++i) {
        if (kAdvanceDays[i] == m_advance)
            current = i;
    }
    m_advanceList->setCurrentIndex(current);
}

void LwTaskTimeWnd::on_btnok_clicked()
{
    // Only the day is taken from the control; the time is set to the last second, so the whole
    // chosen day still counts.
    if (m_dateEdit)
        m_end = QDateTime(m_dateEdit->date(), QTime(23, 59, 59, 0), Qt::LocalTime);
    if (m_advanceList && m_advanceList->currentIndex() >= 0)
        m_advance = kAdvanceDays[m_advanceList->currentIndex()];
    done(1);
}

void LwTaskTimeWnd::on_btncancel_clicked()
{
    done(2);
}

void LwTaskTimeWnd::closeEvent(QCloseEvent* event)
{
    BaseWnd::closeEvent(event);
    done(2);
}
