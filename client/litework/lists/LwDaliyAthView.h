#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QListView>

#include <cstdint>
#include <string>
#include <vector>

class LwDaliyAthModel;
class LwTab;

// The authors whose daily logs the user may read, on the daily-log
// sub-page: opening an author lists his newest logs, the daily caption
// counts the unread logs of all authors, pulled logs and read reports keep
// the rows in step, and logs whose pictures are uploaded are posted.
class LwDaliyAthView : public QListView {
    Q_OBJECT
public:
    explicit LwDaliyAthView(LwTab* tab);
    ~LwDaliyAthView() override;

public slots:
    void slotDblClicked(const QModelIndex& index);
    void slotDaliyTabBtnClicked();
    void slotEvent_LiteWorkSendHasImge(int err, double progress, LWCORE::LW_ARTICLE_DATA data);
    void slotEvent_LiteWorkPostResult(std::string myid, int64_t wkid, int res);
    void slotEvent_LiteWorkPullResult(std::vector<int64_t> newids, std::vector<int64_t> chgids,
                                      std::vector<int64_t> hidids, std::vector<int64_t> delids);
    void slotEvent_LwReadSyncResult(int lwtype, int64_t workid, int64_t replyid);
    void slotEvent_LwPostReadResult(int64_t workid, int64_t replyid);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    void updateCaption();

    LwTab* m_tab = nullptr;
    LwDaliyAthModel* m_model = nullptr;
    int m_unreadCursor = 0;
};
