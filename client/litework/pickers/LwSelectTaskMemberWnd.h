#pragma once

#include "client/pickers/ContactPickerWnd.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

// "任务成员": the people of a task or the recipients of a daily log, picked
// from the recent contacts (20 at most), the organisation tree (every group
// row offers its box), the friends and the search. The user is always the
// first picked row and can be neither unpicked nor removed; OK needs one
// more person. Run with exec: 1 after OK, 0 after Cancel, the close button
// or Escape; then selectedMembers. GUI thread.
class LwSelectTaskMemberWnd : public ContactPickerWnd {
    Q_OBJECT
public:
    // title: replaces "任务成员" when not empty; text: kept, not used.
    LwSelectTaskMemberWnd(QWidget* parent, const QString& title, const std::string& text);
    ~LwSelectTaskMemberWnd() override;

    // A person shown picked before the dialog runs; the same id twice is one row.
    void addInvitee(uint32_t uid, const QString& name);
    // Every picked row: user id to name (UTF-8).
    std::map<uint32_t, std::string> selectedMembers() const;

public slots:
    void on_btnMainOK_clicked() override;
    void removeInviteItem(QListWidgetItem* row);
    void slotRemoveInviteItem(const QModelIndex& index);
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void fillRecent() override;
    void togglePerson(const PersonClick& click) override;
    void removePickedRow(QListWidgetItem* row) override;
    bool offersGroupBox(uint32_t groupId, bool organisation) const override;

private:
    std::string m_text;
    std::set<uint32_t> m_addedOnce;
};
