#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/framework/BaseWnd.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AddAttachmentWnd;
class QLineEdit;
class QVBoxLayout;

// What the three work editors (task, knowledge article, daily log) share:
// the placement on the primary screen, the people line with its member
// picker, the attachment strip made on first need, the attachment checks
// before sending, Escape closing the window and nothing else reaching the
// dialog's key handling. Each editor is a top-level window that deletes
// itself when closed. GUI thread.
class LwEditWnd : public BaseWnd {
    Q_OBJECT
public:
    ~LwEditWnd() override;

    // Null until the first attachment.
    AddAttachmentWnd* attachments() const { return attachmentWnd; }
    QLineEdit* userList() const { return userListEdit; }

protected slots:
    // The file dialog: more than 10 files are refused, none adds nothing.
    void attachment();
    void removeAttachmentWnd();

protected:
    explicit LwEditWnd(QWidget* parent);

    // The description, the placement, the people line and its edit button.
    void loadEditor(const QString& description);
    QVBoxLayout* formLayout() const;
    void showAttachmentWnd();
    // True when the user is signed in; else the offline refusal was shown.
    bool checkOnline();
    // The attachment refusal shown when uploads failed or still run; true
    // when there is none.
    bool checkAttachments();
    // The file records of the finished uploads, in finishing order.
    std::vector<Orvan::FileInfo> attachedFiles() const;
    // Runs the member picker over members; true (members replaced) after OK.
    bool pickMembers(std::map<uint32_t, std::string>& members);
    // Each name followed by ";".
    void showMemberNames(const std::map<uint32_t, std::string>& members);
    static bool isLoggedIn();

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    AddAttachmentWnd* attachmentWnd = nullptr;
    QLineEdit* userListEdit = nullptr;
};
