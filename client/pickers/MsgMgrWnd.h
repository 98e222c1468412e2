#pragma once

#include "client/framework/BaseWnd.h"
#include "client/pickers/HistoryPager.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/filetransfer/FileInfoExt.h"
#include "core/messaging/P2PFtInfo.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class HistoryWindows;
class IMBusinessMngr;
class Menu;
class MsgRecordBrowser;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The message manager "消息管理器": on the left the tabs 联系人, 群组 and 公告
// with the conversations of the chosen kind, on the right one page of the
// selected conversation's stored messages with four page buttons (record
// mode). A search of the keyword box within the chosen scope shows an
// overview per conversation; from there all hits or one conversation's hits
// page like records, and a double click on a hit shows its context; the
// return button walks back. One window at a time, deleted when closed. GUI
// thread; every query goes synchronously to the message store.
class MsgMgrWnd : public BaseWnd {
    Q_OBJECT
public:
    // With create, made on the first call; otherwise null when there is none.
    static MsgMgrWnd* instance(bool create);
    ~MsgMgrWnd() override;
    // The openers of bulletin details; not owned; null leaves them unopened.
    static void setWindows(HistoryWindows* windows);

    // Selects the tab of the room type (1 and 6 contacts, 2 groups, 3
    // bulletins) and opens the room, or the tab's first conversation for an
    // empty id; other room types change nothing.
    void showRoom(int roomType, const std::string& roomId);
    // The history window (made when there is none) on the room, shown normal and raised.
    static void openAtRoom(int roomType, const std::string& roomId);

    // The width estimate of a text: 2 per character that is no ASCII letter
    // or digit, 2/3 per letter, 4/3 per digit, truncated.
    static int textDisplayWidth(const QString& text);

    MsgRecordBrowser* view() const { return m_view; }
    QListWidget* roomList() const { return m_list; }
    int scopeIndex() const { return m_scopeIndex; }
    const HistoryPager& pager() const { return m_pager; }

public slots:
    void on_tabGroup_buttonPressed(int id);
    void on_btnFirstPage_clicked();
    void on_btnPrePage_clicked();
    void on_btnNextPage_clicked();
    void on_btnLastPage_clicked();
    void on_btnSearch_clicked();
    void on_btnSearchDropped_clicked();
    void on_btnRet_clicked();
    void slotViewImage(const QString& path);
    void slotSigResult(int scopeIndex);
    void slotItemPressed(QListWidgetItem* item);
    void slotItemClicked(QListWidgetItem* item);
    void slotItemDoubleClicked(QListWidgetItem* item);
    void slotContextMenu(const QPoint& pos);
    void slotUpdateRecordAndLst();
    void slotShowCard();
    void slotBrowserTrackEvent(int event, bool& handled);
    void slotSrchviewScrolled(int delta);
    void slotEvent_fileStatusReport(Orvan::FileInfo fileinfo, Orvan::FileInfoExt fileinfoext);
    void slotEvent_p2pFtSend(std::string roomId, Orvan::P2PFtSendInfo info);
    void slotEvent_p2pFtRecv(std::string roomId, Orvan::P2PFtRecvInfo info);
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The room list rows' name.
    static constexpr int kNameRole = Qt::UserRole + 4;

    MsgMgrWnd();
    static HistoryWindows* windows();
    void setupUi();
    void connectCore();
    QPushButton* button(const char* name) const;

    // Record mode.
    void showRoomList(int roomType, const std::string& roomId);
    QListWidgetItem* addRoomRow(const Orvan::RoomInfo& room, int tabRoomType);
    void showRoomRecord(QListWidgetItem* item);
    void backToRoomRecord(const QString& name, const std::string& roomId);
    void setRecordTitle(const QString& name);
    // "与%1的消息记录" and its kin by the tab's room type; empty for other types.
    QString recordTitleText(const QString& name) const;
    // Clears the title for an empty name, else shows text in that style.
    void showTitle(const QString& name, const QString& text, const QString& style);
    void roomDisplayName(const std::string& roomId, int roomType, QString& name);
    void showRecordPage();
    void updatePageButtons();
    void setPageButtonsVisible(bool visible);
    void pageStep(HistoryPager::Step step);
    void growPage(bool older);
    void setWaiting(bool on);
    void trackToolTip();

    // Search modes.
    void startSearch();
    void showSearchOverview();
    void writeOverviewLine(const Orvan::MsgSearchBrief& brief);
    void openSearchResults(int roomType, const std::string& roomId);
    void showAllSearchResults();
    void showRoomSearchResults(const std::string& roomId);
    void showSearchPage(bool roomHits);
    void setSearchTitle(const QString& name);
    void selectRoomItemByName(const QString& name);
    void locateContext(int roomType, const std::string& msgId, int64_t time);
    void showContext(const std::string& roomId, const std::string& msgId, int64_t time);
    void setSearchModes(bool search, bool overview);

    IMBusinessMngr* m_im;
    HistoryPager m_pager;
    QListWidget* m_list = nullptr;
    MsgRecordBrowser* m_view = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_wait = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_last = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QLineEdit* m_keywordEdit = nullptr;
    Menu* m_listMenu = nullptr;
    QAction* m_cardSeparator = nullptr;
    QAction* m_cardAction = nullptr;
    std::string m_currentRoom;
    int m_tabRoomType = 1;
    std::vector<Orvan::RoomInfo> m_rooms;
    int m_pressedButtons = 0;
    int m_scopeIndex = 2;
    bool m_searchMode = false;
    bool m_overviewMode = false;
    bool m_roomSearch = false;
    QString m_keyword;
    int m_scopeDays = 0;
    QPushButton* m_ret = nullptr;
    int m_retRoomType = 0;
    std::string m_retRoomId;
    QString m_selectedName;
    std::string m_selectedRoom;
};
