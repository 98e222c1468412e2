#pragma once

#include "client/litework/editors/LwRichEditWnd.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// "知识分享": a knowledge article with its title, the shared formatted body
// and attachments, shared with a list of people or with a whole company or
// department picked in the send-scope picker (an article without scope is
// sent as well). Sending lists it at once as sending and closes. One editor
// at a time. GUI thread.
class LwKnowEditWnd : public LwRichEditWnd {
    Q_OBJECT
public:
    explicit LwKnowEditWnd(QWidget* parent);
    ~LwKnowEditWnd() override;

    // The one editor; with create made (without parent) when missing.
    static LwKnowEditWnd* instance(bool create);

    // The people picked (the user first), or the company or department
    // (scopeKind 1 or 2) with its caption; one of the two at most.
    const std::vector<uint32_t>& pickedPeople() const { return pickedUids; }
    const std::map<uint32_t, std::string>& scope() const { return scopeMap; }
    int kind() const { return scopeKind; }

protected slots:
    void on_btnEditRole_clicked() override;
    void on_btnSend_clicked() override;

protected:
    QWidget* emoticonParent() override { return this; }

private:
    void showPickedNames();
    void fillWork(LWCORE::LW_ARTICLE_DATA& work);

    std::vector<uint32_t> pickedUids;
    std::map<uint32_t, std::string> scopeMap;
    int scopeKind = 0;
};
