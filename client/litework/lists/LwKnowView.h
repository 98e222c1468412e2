#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/litework/lists/LwListRowActions.h"

#include <QListView>

#include <cstdint>
#include <string>
#include <vector>

class LwTab;
class LwtKnowledgeModel;
class Menu;

// The knowledge list of the LiteWork page: the task list's behaviour for
// articles (kind 0) without due times, closing or reminders; pulled
// changes of an article leave its row as it was.
class LwKnowView : public QListView {
    Q_OBJECT
public:
    explicit LwKnowView(LwTab* tab);
    ~LwKnowView() override;

public slots:
    void slotDblClicked(const QModelIndex& index);
    void slotKnowTabBtnClicked();
    void slotEvent_LiteWorkSendHasImge(int err, double progress, LWCORE::LW_ARTICLE_DATA data);
    void slotEvent_LiteWorkPostResult(std::string myid, int64_t wkid, int res);
    void slotEvent_LiteWorkDownloadFirstImgeOk(int64_t llworkid, std::string strimgfilepathname);
    void slotEvent_LiteWorkPullResult(std::vector<int64_t> newids, std::vector<int64_t> chgids,
                                      std::vector<int64_t> hidids, std::vector<int64_t> delids);
    void slotEvent_LwReadSyncResult(int lwtype, int64_t workid, int64_t replyid);
    void slotContextMenu(const QPoint& pos);
    void slotTop();
    void slotHide();
    void slotMod();
    void slotDel();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    void loadOlderWorks();
    void updateCaption();

    LwTab* m_tab = nullptr;
    LwtKnowledgeModel* m_model = nullptr;
    Menu* m_menu = nullptr;
    // The work of the row menu open now.
    LwMenuTarget m_menuTarget;
    int m_unreadCursor = 0;
};
