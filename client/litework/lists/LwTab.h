#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <vector>

class LwDaliyAthView;
class LwDaliyView;
class LwKnowView;
class LwTaskView;
class QPushButton;
class QStackedWidget;
class QWidget;

// The LiteWork page of the main window: three sub-tab buttons (knowledge,
// tasks, daily logs) over a stack holding the lists. It finds its widgets in
// the main window's form by name, makes the list views, switches the sub-pages,
// keeps the captions with their unread counts and marks the main window's
// LiteWork tab while anything is unread. Sub-page indices are the work kinds:
// 0 knowledge, 1 tasks, 2 daily logs.
class LwTab : public QObject {
    Q_OBJECT
public:
    explicit LwTab(QObject* parent = nullptr);
    ~LwTab() override;

    // Builds the page in the form; once, nothing for null.
    void setupUi(QWidget* mainWidget);
    // The sub-page shown: 0, 1 or 2.
    int currentIndex() const;

    void showKnowPage();
    void showTaskPage();
    void showDailyPage();

    // A sub-tab's caption from its unread count ("知识", "知识(5)", "知识(99+)").
    void setKnowCount(int count);
    void setTaskCount(int count);
    void setDailyCount(int count);
    // The LiteWork tab's icon: marked while any count is above 0.
    void updateTabIcon();
    // The daily-log sub-page: the log list, the author list and the back
    // button titled "<name>的日志", each shown or hidden.
    void showUserLogs(bool showLogList, bool showAuthorList, bool showBackButton, const QString& name);

    // The sub-tab the user clicked last: 0, 1 or 2; -1 before the first click.
    int lastKind = -1;
    // Object names of the daily-log template buttons of the main window.
    // Those buttons carry the property kTemplateButton set to true; no other
    // widget is found by these names.
    std::vector<std::string> templateButtonNames;
    static constexpr const char* kTemplateButton = "logTemplate";
    // Finds the template button of that name below root, or null.
    static QPushButton* templateButton(QWidget* root, const QString& name);

public slots:
    void on_tabknow_clicked();
    void on_tabtask_clicked();
    void on_tabday_clicked();
    void slotRetAuthBtnClicked();

private:
    void showPage(int index, QPushButton* checked);
    void setTemplateButtonsVisible(bool visible);
    void setCount(QPushButton* button, bool& allRead, const QString& caption, int count);

    bool knowAllRead = true;
    bool taskAllRead = true;
    bool dailyAllRead = true;
    QWidget* mainWidget = nullptr;
    QStackedWidget* stacked = nullptr;
    LwKnowView* knowView = nullptr;
    LwTaskView* taskView = nullptr;
    LwDaliyAthView* dayAthView = nullptr;
    LwDaliyView* dayView = nullptr;
    QPushButton* btnCreate = nullptr;
    QPushButton* btnKnow = nullptr;
    QPushButton* btnTask = nullptr;
    QPushButton* btnDay = nullptr;
};
