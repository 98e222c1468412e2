#pragma once

#include "client/conversation/RecipientList.h"
#include "client/pickers/ContactPickerWnd.h"

#include <functional>

class GrpSendMsgWnd;

// "编辑成员": the recipients of a mass message, up to 1000 users chosen from
// the latest contacts (at most 20), the organisation tree (whose group rows
// offer a box that chooses or drops all their members), the friends and the
// search. The signed-in user is never chosen. The chosen list is always the
// rows on the right, in the order chosen: a user appears once, and removing
// a row drops exactly that user. OK hands the list over and closes; a closed
// picker hands nothing. Not modal; closing deletes it. GUI thread.
class GrpSendMembSelectWnd : public ContactPickerWnd {
    Q_OBJECT
public:
    using HandOver = std::function<void(const RecipientList&)>;

    // Starts with the users of recipients chosen (the own user and repeated
    // ones left out); OK gives the chosen list to handOver.
    GrpSendMembSelectWnd(QWidget* parent, const RecipientList& recipients, HandOver handOver);
    ~GrpSendMembSelectWnd() override;

    RecipientList recipients() const;

public slots:
    void on_btnMainOK_clicked() override;

protected:
    // Return and Enter go on; every other key, Escape too, does nothing.
    void keyPressEvent(QKeyEvent* event) override;
    void fillRecent() override;
    void togglePerson(const PersonClick& click) override;

private:
    HandOver m_handOver;
};

// Opens a picker starting with recipients, shown and raised. OK gives the
// list to owner (a mass-message window that was closed meanwhile: to a new
// one), or without owner to a new mass-message window.
void openMembSelectWnd(const RecipientList& recipients, GrpSendMsgWnd* owner, QWidget* parent);
