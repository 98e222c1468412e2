#pragma once

#include "client/chat/TxObjectData.h"

#include <QObject>

#include <cstdint>
#include <vector>

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// The header line of a work in its detail view: the author (a link to the
// card), the time, the number who may see it or take part (a link) and, for
// the creator, the number who have read it (a link; grey text for others).
// The document owns it as its paragraph's data. GUI thread.
class LwTxHeadData : public QObject, public TxObjectData {
    Q_OBJECT
public:
    enum ButtonId { AuthorId = 1, MembersId = 4, ReadersId = 21 };

    LwTxHeadData();
    ~LwTxHeadData() override;

    // Type, id, creator, time, closed (taskstatus 1), and the scope and
    // member lists sorted without duplicates; the author name becomes the
    // author link's caption (assign authorName first).
    void setArticle(const LWCORE::LW_ARTICLE_DATA& work);
    // rect: the paragraph in viewport coordinates; scrolled: the view's
    // vertical scroll value.
    virtual void paintBlock(QPainter* painter, const QRect& rect, const QTextBlock& block, int scrolled);

    std::vector<uint32_t> scopeUserIds() const { return m_scope; }
    std::vector<uint32_t> taskMemberIds() const { return m_members; }
    std::vector<uint32_t> readMemberIds() const { return readers; }
    void setTaskMemberIds(const std::vector<uint32_t>& ids);
    TxButton* button(ButtonId id) const;

    int workType = 0;
    int64_t workId = 0;
    uint32_t creator = 0;
    QString authorName;
    int64_t time = 0;
    bool closed = false;
    std::vector<uint32_t> readers;

private:
    std::vector<uint32_t> m_scope;
    std::vector<uint32_t> m_members;
};
