#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/litework/lists/LwListRowActions.h"

#include <QListView>

#include <cstdint>
#include <string>
#include <vector>

class LwTab;
class LwTaskModel;
class Menu;
class QAction;
class QTimer;

// The task list of the LiteWork page (one per process): opens a task on a
// double-click and reports it read, pages back through older tasks while
// the wheel turns quickly downwards, offers pin, due time, close and delete
// on a row, keeps the rows in step with the core's results and once a
// minute reminds of tasks due soon or overdue.
class LwTaskView : public QListView {
    Q_OBJECT
public:
    static LwTaskView* instance(bool create);
    ~LwTaskView() override;

    // The page whose task caption the view keeps; nothing for null.
    void setTab(LwTab* tab);
    // Opens a task from a reminder box.
    void openWork(qint64 workId);

public slots:
    void slotDblClicked(const QModelIndex& index);
    void slotClicked(const QModelIndex& index);
    void slotTaskTabBtnClicked();
    void slotEvent_LiteWorkSendHasImge(int err, double progress, LWCORE::LW_ARTICLE_DATA data);
    void slotEvent_LiteWorkPostResult(std::string myid, int64_t wkid, int res);
    void slotEvent_LiteWorkDownloadFirstImgeOk(int64_t llworkid, std::string strimgfilepathname);
    void slotEvent_LiteWorkPullResult(std::vector<int64_t> newids, std::vector<int64_t> chgids,
                                      std::vector<int64_t> hidids, std::vector<int64_t> delids);
    void slotEvent_LiteWorkCloseResult(int64_t workid);
    void slotEvent_LwReadSyncResult(int lwtype, int64_t workid, int64_t replyid);
    void slotContextMenu(const QPoint& pos);
    void slotTop();
    void slotHide();
    void slotMod();
    void slotModTime();
    void slotDel();
    void slotClose();
    void TimerProc();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    LwTaskView();
    void loadOlderWorks();
    void addWorksById(std::vector<int64_t> ids);
    void updateCaption();

    LwTab* m_tab = nullptr;
    LwTaskModel* m_model = nullptr;
    Menu* m_menu = nullptr;
    // The work of the row menu open now.
    LwMenuTarget m_menuTarget;
    qint64 m_lastOpened = 0;
    int m_unreadCursor = 0;
    QTimer* m_remindTimer = nullptr;
};
