#pragma once

#include "client/litework/lists/LwListRowActions.h"

#include <QListView>

#include <cstdint>
#include <string>

class LwDaliyModel;
class LwTab;
class Menu;

// The daily logs of one author (filled by the author list when the user
// opens an author): opening a log reports it read, the wheel pages back
// through the author's older logs, a row can be pinned or (the user's own)
// deleted, and sent logs take their server ids.
class LwDaliyView : public QListView {
    Q_OBJECT
public:
    explicit LwDaliyView(LwTab* tab);
    ~LwDaliyView() override;

public slots:
    void slotDblClicked(const QModelIndex& index);
    void slotDaliyTabBtnClicked();
    void slotEvent_LiteWorkPostResult(std::string myid, int64_t wkid, int res);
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

    LwTab* m_tab = nullptr;
    LwDaliyModel* m_model = nullptr;
    Menu* m_menu = nullptr;
    // The work of the row menu open now.
    LwMenuTarget m_menuTarget;
    int m_unreadCursor = 0;
};
