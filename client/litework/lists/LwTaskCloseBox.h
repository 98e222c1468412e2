#pragma once

#include "client/framework/BaseWnd.h"

// "关闭任务": takes a one-line comment before a task is closed. Run with
// exec: 1 for "关闭" (the comment taken, empty allowed), 2 when closed
// otherwise.
class LwTaskCloseBox : public BaseWnd {
    Q_OBJECT
public:
    explicit LwTaskCloseBox(QWidget* parent);
    ~LwTaskCloseBox() override;

    QString comment() const { return m_comment; }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_taskclosebtnclose_clicked();

private:
    QString m_comment;
};
