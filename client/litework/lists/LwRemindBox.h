#pragma once

#include "client/framework/BaseWnd.h"

class QLabel;

// "任务到期提醒": tells of a task due soon or overdue, with its name and end
// date. Clicking the message opens the task; "知道了" ends the box. Shown
// without blocking; several can be open at once.
class LwRemindBox : public BaseWnd {
    Q_OBJECT
public:
    LwRemindBox(QWidget* parent, const QString& message, const QString& taskName, const QString& dueDate);
    ~LwRemindBox() override;

    void setWorkId(qint64 workId) { m_workId = workId; }
    qint64 workId() const { return m_workId; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void on_rmdbtnOK_clicked();

private:
    QLabel* m_text = nullptr;
    qint64 m_workId = 0;
};
