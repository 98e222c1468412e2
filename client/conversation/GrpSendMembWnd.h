#pragma once

#include "client/conversation/RecipientList.h"

#include <QWidget>

#include <cstdint>

// The recipient strip of a mass-message window: "群发给%1人：" in blue and the
// names joined by "、" in grey, cut with an ellipsis at the text width. Opened
// for an organisation group without a list, it lists the group's members but
// the user and users without a stored name. GUI thread.
class GrpSendMembWnd : public QWidget {
public:
    GrpSendMembWnd(uint32_t groupId, const RecipientList& recipients);
    ~GrpSendMembWnd() override;

    const RecipientList& recipients() const { return m_recipients; }
    void setRecipients(const RecipientList& recipients);
    // The width the label and names may take.
    void setTextWidth(int width);
    int textWidth() const { return m_textWidth; }
    // The names as drawn (elided to the room the label leaves).
    QString shownNames() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadGroup();
    QString label() const;

    RecipientList m_recipients;
    uint32_t m_groupId;
    int m_textWidth = 0;
};
