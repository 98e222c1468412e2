#pragma once

#include "client/framework/BaseWnd.h"

#include <cstdint>

// Asks before a friend is removed ("删除好友"), with the friend's avatar and
// name; OK removes the friend through the core. Run modally with exec.
class DelRosterWnd : public BaseWnd {
    Q_OBJECT
public:
    DelRosterWnd(uint32_t uid, QWidget* parent);

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    uint32_t m_uid;
};
