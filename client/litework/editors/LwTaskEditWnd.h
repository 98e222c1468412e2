#pragma once

#include "client/litework/editors/LwRichEditWnd.h"

#include <cstdint>
#include <map>
#include <string>

class QComboBox;
class QDateTimeEdit;

// "撰写任务": a new task with its title, members, end date and reminder and
// the shared formatted body and attachments. Submitting lists the task at
// once as sending and closes; the results of posting reach the task list.
// One editor at a time; opened again it shows the same input. GUI thread.
class LwTaskEditWnd : public LwRichEditWnd {
    Q_OBJECT
public:
    explicit LwTaskEditWnd(QWidget* parent);
    ~LwTaskEditWnd() override;

    // The one editor; with create made (without parent) when missing.
    static LwTaskEditWnd* instance(bool create);

    QDateTimeEdit* endDate() const { return dateTimeEdit; }
    QComboBox* remind() const { return remindCombo; }
    const std::map<uint32_t, std::string>& memberMap() const { return members; }

protected slots:
    void on_btnEditRole_clicked() override;
    void on_btnSend_clicked() override;

private:
    void fillWork(LWCORE::LW_ARTICLE_DATA& work);

    QDateTimeEdit* dateTimeEdit = nullptr;
    QComboBox* remindCombo = nullptr;
    std::map<uint32_t, std::string> members;
};
