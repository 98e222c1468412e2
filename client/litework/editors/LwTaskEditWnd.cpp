/*
 * Turns the task form into a posted work. The send slot runs the shared checks, fills a record
 * from the body, end date, reminder and members, hands it to postNewWork and closes the window. A
 * file-level pointer holds the shared editor, made on demand, and the destructor clears it.
 */
#include "client/litework/editors/LwTaskEditWnd.h"

#include "client/litework/editors/LwWorkPost.h"
#include "client/litework/lists/LwTaskModel.h"
#include "core/litework/LwRecords.h"

#include <QComboBox>
#include <QDateTimeEdit>

namespace {

LwTaskEditWnd* g_taskEditor = nullptr;

// Between the tool bar and the send row.
const int kTaskBodyPosition = 4;
// Reminder advance in days by the reminder item.
const int kAdvanceDays[] = {1, 2, 7};

} // namespace

LwTaskEditWnd* LwTaskEditWnd::instance(bool create)
{
    if (!g_taskEditor && create)
        g_taskEditor = new LwTaskEditWnd(nullptr);
    return g_taskEditor;
}

LwTaskEditWnd::LwTaskEditWnd(QWidget* parent) : LwRichEditWnd(parent)
{
    buildEditor(QStringLiteral(":/wnd/LiteWork/LwTaskEditWnd.xml"), kTaskBodyPosition);
    dateTimeEdit = findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit"));
    dateTimeEdit->setStyleSheet(QStringLiteral("background-color:rgba(175,238,238,255)"));
    // Starts a week ahead: opened on the 3rd, it shows the 10th at 23:59:59.
    dateTimeEdit->setDateTime(QDateTime(QDate::currentDate().addDays(7), QTime(23, 59, 59, 0)));
    remindCombo = findChild<QComboBox*>(QStringLiteral("comboBox"));
    // The item order must match kAdvanceDays, because fillWork uses the index to look up the days.
    remindCombo->addItems({tr("提前1天"), tr("提前2天"), tr("提前1周")});
    remindCombo->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
}

LwTaskEditWnd::~LwTaskEditWnd()
{
    // An editor made directly through the public constructor must not clear the pointer to the
    // shared one.
    if (g_taskEditor == this)
        g_taskEditor = nullptr;
}

void LwTaskEditWnd::on_btnEditRole_clicked()
{
    pickMembers(members);
}

void LwTaskEditWnd::fillWork(LWCORE::LW_ARTICLE_DATA& work)
{
    fillBody(work, 1);
    // The end of the chosen day, whatever time the editor shows.
    work.expires = QDateTime(dateTimeEdit->date(), QTime(23, 59, 59, 0)).toMSecsSinceEpoch();
    // With nothing selected the index is -1 and is clamped to 0, which gives 1 day; the third item
    // gives 7.
    work.advance_time = kAdvanceDays[qBound(0, remindCombo->currentIndex(), 2)];
    for (const auto& member : members) {
        // Compares with creatorid, so fillBody has to run before this loop.
        if (member.first != work.creatorid)
            work.taskuids.push_back(member.first);
    }
}

void LwTaskEditWnd::on_btnSend_clicked()
{
    if (!checkBeforeSend())
        return;
    LWCORE::LW_ARTICLE_DATA work;
    fillWork(work);
    postNewWork(work, LwTaskModel::instance(true));
    close();
}
