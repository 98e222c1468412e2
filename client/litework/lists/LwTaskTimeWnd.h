#pragma once

#include "client/framework/BaseWnd.h"

#include <QDateTime>

class QComboBox;
class QDateTimeEdit;

// "修改任务到期时间": a new end day and how many days ahead to remind (1, 2
// or 7). The caller sets both, calls init and runs it with exec: 1 for
// "确定" (the end becomes the chosen day at 23:59:59), 2 for "取消" or
// closing (both left as set).
class LwTaskTimeWnd : public BaseWnd {
    Q_OBJECT
public:
    explicit LwTaskTimeWnd(QWidget* parent);
    ~LwTaskTimeWnd() override;

    void setDateTime(const QDateTime& end) { m_end = end; }
    QDateTime dateTime() const { return m_end; }
    void setAdvanceDays(int days) { m_advance = days; }
    int advanceDays() const { return m_advance; }
    // The controls from the end and the advance.
    void init();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_btnok_clicked();
    void on_btncancel_clicked();

private:
    QDateTime m_end;
    int m_advance = 0;
    QDateTimeEdit* m_dateEdit = nullptr;
    QComboBox* m_advanceList = nullptr;
};
