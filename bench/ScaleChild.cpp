/*
 * Runs the real client in this process and plays its user, printing what each step cost as RESULT
 * lines on stdout. run() prepares the process, builds the application and then a Driver, whose
 * timer waits for the sign-in window, fills it in and clicks, then waits for the main window. From
 * there one poll call does the rest in order: it waits for the organisation to be stored, prints
 * the sign-in figures and works through the views that the mode asks for. A run that completes
 * ends itself with SIGTERM; a failed one leaves with code 2, 3 or 4, by how far it got.
 */
#include "bench/ScaleChild.h"

#include "bench/MemoryCurve.h"

#include "client/app/AppMainFrame.h"
#include "client/app/ChatOpeners.h"
#include "client/app/LogInSheet.h"
#include "client/app/LogInWindow.h"
#include "client/app/MainWnd.h"
#include "client/app/OrvanApp.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/BaseChatBrowser.h"
#include "client/contacts/OrgNodes.h"
#include "client/contacts/OrgView.h"
#include "client/framework/SearchBarWidget.h"
#include "client/framework/TreeItemDelegate.h"
#include "client/pickers/HistoryPager.h"
#include "client/pickers/MsgMgrWnd.h"
#include "client/pickers/RoomInviteWnd.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/ProgramDir.h"
#include "core/client/UserMngr.h"
#include "testing/company/LargeCompany.h"
#include "testing/devserver/DevLargeSeed.h"
#include "testing/gui/ResourcePacks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvanbench {
namespace ScaleChild {
namespace {

// Two flags carry its state between timer ticks and signals: m_loginClicked splits poll() into
// before and after the click, and m_orgAnnounced remembers a signal that may come before anyone
// waits for it.
class Driver : public QObject {
public:
    // The mode is kept as a std::string so that comparing it with the mode constants compares
    // text, not addresses.
    Driver(const char* mode, const char* account) : m_mode(mode), m_account(account)
    {
        connect(&m_poll, &QTimer::timeout, this, &Driver::poll);
        // A first sign-in announces the organisation once it is stored.
        connect(QtOrvanClient::instance(), &QtOrvanClient::orgChanged, this,
                [this] { m_orgAnnounced = true; });
        // Nothing fires until an event loop runs. The interval also sets the resolution of
        // signin_ms: a main window that appears just after a tick is noticed up to about 10 ms
        // late.
        m_poll.start(10);
    }

private:
    static void result(const char* key, double value)
    {
        // One line per figure, counts included: 1000 rows print as "RESULT org_department_rows
        // 1000.000".
        std::printf("RESULT %s %.3f\n", key, value);
        // Stdout to a pipe is fully buffered and the run ends by a signal, so each line is pushed
        // out at once; figures already taken survive a later failure.
        std::fflush(stdout);
    }

    // Read in nanoseconds to keep the fraction: 1,500,000 ns gives 1.5, where elapsed() would give
    // whole milliseconds.
    static double elapsedMs(const QElapsedTimer& clock) { return clock.nsecsElapsed() / 1e6; }

    static double anonymousMB() { return privateMB(); }

    // What the action left to do is done and the window painted.
    static void settle(QWidget* window)
    {
        // Handling one event can post others, so there are several passes; the number is fixed so
        // that a repeating timer cannot hold the loop here.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        // repaint() paints before it returns, where update() would only ask for it, so a caller's
        // clock includes the painting.
        window->repaint();
    }

    void poll()
    {
        // Until the sign-in window is the active modal one and visible, each tick does nothing and
        // the next one looks again.
        if (!m_loginClicked) {
            auto* login = qobject_cast<LogInWindow*>(QApplication::activeModalWidget());
            if (login && login->isVisible())
                logIn(login);
            return;
        }
        MainWnd* main = appMainWnd();
        if (!main || !main->isVisible())
            return;
        // Stopped before settle() and the waits below: they process events, and a tick delivered
        // there would enter poll() a second time.
        m_poll.stop();
        settle(main);
        result("signin_ms", elapsedMs(m_clock));
        result("memory_shown_MB", anonymousMB());
        // The first sign-in stores the organisation after the main window shows.
        QElapsedTimer waited;
        waited.start();
        // Up to 300 s for the members and, on a first sign-in, up to 300 s more for the
        // announcement, so the message can report as much as 600 s. An announcement that came
        // earlier counts, since the flag keeps it.
        if (!waitForOrganisation() ||
            (m_mode == kFirstSignIn && !QTest::qWaitFor([this] { return m_orgAnnounced; }, 300000))) {
            std::fprintf(stderr, "the organisation did not arrive in %.0f s (%zu organisations)\n",
                         waited.elapsed() / 1000.0,
                         QtOrvanClient::instance()->OrgMngr()->GetRootGroups().size());
            QCoreApplication::exit(3);
            return;
        }
        // Counted from the same click as signin_ms, so it includes that time and is not a second
        // stage to add to it.
        result("org_stored_ms", elapsedMs(m_clock));
        result("memory_MB", anonymousMB());
        // Set on a first sign-in only. It is stopped before the views open, so that their memory
        // does not enter the sign-in's peaks.
        if (m_curve) {
            m_curve->stop();
            result("peak_private_MB", m_curve->peakPrivateMB());
            result("peak_resident_MB", m_curve->peakResidentMB());
            // One line per sample: seconds, private MB, resident MB. The single flush after the
            // loop covers them all.
            for (const MemoryCurve::Point& point : m_curve->points())
                std::printf("CURVE %.1f %.1f %.1f\n", point.seconds, point.privateMB, point.residentMB);
            std::fflush(stdout);
        }
        // Any mode other than these two opens no views and goes straight to the shut-down. Code 4
        // means that a view lacked the row, item or window its step works on.
        if ((m_mode == kViews && !views(main)) || (m_mode == kFirstSignIn && !afterFirstSignIn(main)))
            QCoreApplication::exit(4);
        else
            ::raise(SIGTERM); // as a logout ends it: the program's own shut-down follows
    }

    static uint32_t largeDepartment()
    {
        // Static because the wait asks for this id at every check: the company is built on the
        // first call and reused.
        static const ovtest::LargeCompany company(members(), 1000, devserver::LargeSeed::kFirstGroup,
                                                  devserver::LargeSeed::kFirstUid);
        return company.largeDepartment();
    }

    static bool waitForOrganisation()
    {
        OrganizationMngr* orgs = QtOrvanClient::instance()->OrgMngr();
        // The first member found in the large department ends the wait; their number is not
        // compared. qWaitFor keeps processing events, so work that needs this thread goes on
        // meanwhile.
        return QTest::qWaitFor([orgs] { return !orgs->GetMembers(largeDepartment()).empty(); }, 300000);
    }

    void logIn(LogInWindow* window)
    {
        LogInSheet* sheet = window->logInSheet();
        sheet->findChild<QComboBox*>()->lineEdit()->setText(QString::fromStdString(m_account));
        // The combo box's own line edit is among these children too; the echo mode tells the
        // password field from it.
        for (QLineEdit* edit : sheet->findChildren<QLineEdit*>()) {
            if (edit->echoMode() == QLineEdit::Password)
                edit->setText(QStringLiteral("orvan123"));
        }
        // Set before the click, so that a tick arriving while the click is being handled cannot
        // sign in again.
        m_loginClicked = true;
        // The first sign-in's memory from the click until the organisation is stored.
        if (m_mode == kFirstSignIn)
            m_curve = std::make_unique<MemoryCurve>();
        // Started after the memory curve is built, so that building it is not counted in
        // signin_ms.
        m_clock.start();
        QTest::mouseClick(sheet->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
    }

    // The views that read the stored organisation, right after it was stored.
    bool afterFirstSignIn(MainWnd* main)
    {
        if (!organisation(main) || !picker())
            return false;
        result("memory_after_picker_MB", anonymousMB());
        return true;
    }

    // False when a step did not find what it works on.
    bool views(MainWnd* main)
    {
        // Comes before the first view is opened, so that the files are in place when rows are
        // drawn; the figure after it is the baseline with no view open.
        writePhotos();
        result("memory_photos_MB", anonymousMB());
        if (!organisation(main))
            return false;
        search(main);
        result("memory_after_searches_MB", anonymousMB());
        if (!picker() || !chat())
            return false;
        result("memory_after_pages_MB", anonymousMB());
        history();
        return true;
    }

    // The photos of the large department's people, as downloads leave them.
    static void writePhotos()
    {
        QImage photo(64, 64, QImage::Format_ARGB32);
        photo.fill(Qt::darkCyan);
        UserMngr* users = QtOrvanClient::instance()->UsrMngr();
        for (int i = 0; i < kPhotos; ++i) {
            // Offsets run 4, 9, 14 and so on from the first uid.
            const uint32_t uid =
                devserver::LargeSeed::kFirstUid + static_cast<uint32_t>(i * 5 + 4); // every fifth person
            const QString path = QString::fromStdString(users->GetUserPhotoPath(uid, false));
            // Files from an earlier run in the same program directory are kept.
            if (path.isEmpty() || QFileInfo::exists(path))
                continue;
            // QImage::save does not create missing directories.
            QDir().mkpath(QFileInfo(path).path());
            photo.save(path, "PNG");
        }
    }

    static QModelIndex rowNamed(const QAbstractItemModel* model, const QModelIndex& parent,
                                const QString& name)
    {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const auto* node = index.data(Qt::DisplayRole).value<NodeData*>();
            // The flags say which node type the pointer holds, so they must be tested before the
            // cast. Only direct children of the parent are looked at, and the first match wins.
            if (node && node->flags == kOrgGroupFlags && static_cast<const OrgGroupNode*>(node)->name == name)
                return index;
        }
        return QModelIndex();
    }

    static void clickRow(QTreeView* tree, const QModelIndex& index)
    {
        // The click goes to a point in the viewport, and a row scrolled out of view has its
        // rectangle outside it, so the row is brought in first.
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
    }

    bool organisation(MainWnd* main)
    {
        QElapsedTimer clock;
        clock.start();
        // QTest delivers the press and release before it returns, so the clock covers the handlers
        // as well as the painting.
        QTest::mouseClick(main->findChild<QAbstractButton*>(QStringLiteral("tabOrg")), Qt::LeftButton);
        settle(main);
        result("org_tab_ms", elapsedMs(clock));
        QTreeView* tree = main->orgView()->tree();
        const QAbstractItemModel* model = tree->model();
        QModelIndex org;
        // Takes the first organisation row at the top level, passing over rows of other kinds.
        for (int row = 0; row < model->rowCount() && !org.isValid(); ++row) {
            const auto* node = model->index(row, 0).data(Qt::DisplayRole).value<NodeData*>();
            if (node && node->flags == kOrgGroupFlags)
                org = model->index(row, 0);
        }
        if (!org.isValid())
            return false;
        clock.restart();
        clickRow(tree, org);
        settle(main);
        result("org_open_ms", elapsedMs(clock));
        // Looked up only after the organisation has been opened and settled, and before the clock
        // restarts, so that the search for the row is not timed.
        const QModelIndex department = rowNamed(model, org, QString::fromUtf8(kLargeDepartment));
        if (!department.isValid())
            return false;
        // Read just before the click, so the figure printed is what opening this department adds,
        // not the view's total.
        const double before = anonymousMB();
        clock.restart();
        clickRow(tree, department);
        settle(main);
        result("org_department_ms", elapsedMs(clock));
        result("org_department_rows", model->rowCount(department));
        result("org_department_MB", anonymousMB() - before);
        return true;
    }

    static void search(MainWnd* main)
    {
        QLineEdit* edit = main->findChild<SearchBarWidget*>()->edit();
        double slowest = 0;
        double total = 0;
        int keys = 0;
        // "1510" ends on the key that matches every member, as the client
        // matches: mobile numbers are searched from four digits on, and every
        // number starts 1510. "0", which every number holds, lists no one on
        // its own (no name holds a digit), as in the client.
        for (const char* query : {"1510", "zhang", "wangfang", "z", "li", "0"}) {
            // Emptying the box and settling happen outside the clock, so a query's first key does
            // not pay for clearing the previous one.
            edit->setFocus();
            edit->clear();
            settle(main);
            double slowestOfQuery = 0;
            // Each key is timed apart, as a growing query: "zhang" measures z, zh, zha, zhan and
            // zhang, and its slowest key becomes search_key_ms_zhang.
            for (const QChar key : QString::fromUtf8(query)) {
                QElapsedTimer clock;
                clock.start();
                QTest::keyClicks(edit, QString(key));
                settle(main);
                const double ms = elapsedMs(clock);
                slowestOfQuery = std::max(slowestOfQuery, ms);
                total += ms;
                ++keys;
            }
            slowest = std::max(slowest, slowestOfQuery);
            result((std::string("search_key_ms_") + query).c_str(), slowestOfQuery);
        }
        edit->clear();
        settle(main);
        result("search_key_max_ms", slowest);
        // A mean over keys, not over queries: the six queries type 21 keys, so "wangfang" weighs
        // eight times as much as "z".
        result("search_key_mean_ms", total / keys);
    }

    static QTreeWidgetItem* childNamed(QTreeWidgetItem* item, const QString& name)
    {
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->data(0, TreeItemDelegate::NameRole).toString() == name)
                return item->child(i);
        }
        return nullptr;
    }

    static void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(item).center());
    }

    static bool picker()
    {
        RoomInviteWnd* picker = RoomInviteWnd::instance(true);
        picker->show();
        settle(picker);
        // The organisation tab, as the user picks it.
        if (auto* tab = picker->findChild<QPushButton*>("tabInviteGroup"))
            QTest::mouseClick(tab, Qt::LeftButton);
        settle(picker);
        auto* tree = picker->findChild<QTreeWidget*>("treeOrg");
        // The tab button is optional, but without a top-level item in the tree the step fails.
        QTreeWidgetItem* org = tree ? tree->topLevelItem(0) : nullptr;
        if (!org)
            return false;
        clickItem(tree, org);
        settle(picker);
        QTreeWidgetItem* department = childNamed(org, QString::fromUtf8(kLargeDepartment));
        if (!department)
            return false;
        // The organisation is already open here, so time and memory are those of the department's
        // rows alone.
        const double before = anonymousMB();
        QElapsedTimer clock;
        clock.start();
        clickItem(tree, department);
        settle(picker);
        result("picker_department_ms", elapsedMs(clock));
        result("picker_department_rows", department->childCount());
        result("picker_department_MB", anonymousMB() - before);
        picker->close();
        settle(picker);
        return true;
    }

    // The chat of the room opened: its window painted (the time it took in
    // ms), or null.
    static QWidget* openRoom(const char* room, const QString& name, double* ms = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        openGroupChat(room, name, 0);
        QWidget* window = chatWndOfRoom(room);
        if (!window || !window->findChild<BaseChatBrowser*>())
            return nullptr;
        settle(window);
        // Added to, not assigned, so that a caller can sum several opens; a failed open leaves the
        // sum untouched.
        if (ms)
            *ms += elapsedMs(clock);
        return window;
    }

    // Closed and gone, so that the next open of its room starts afresh.
    static void closeRoom(QWidget* window)
    {
        window->close();
        // Qt holds back a deleteLater() until control returns to the event loop it was called
        // under, and this code runs inside a timer's handler, so processEvents() alone would leave
        // the window alive. Asking for the deferred deletes by type carries them out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The rooms of 1,000,000 and of 10,000 messages opened in turns, twice
    // each, after an unmeasured open that sets up what the first chat window
    // of the run sets up; then the message manager on the big room while its
    // chat is open, and older pages.
    static bool chat()
    {
        const QString bigName = QStringLiteral("全员交流群");
        const QString smallName = QStringLiteral("项目小组");
        QWidget* warmUp = openRoom(kSmallRoom, smallName);
        if (!warmUp)
            return false;
        closeRoom(warmUp);
        double big = 0;
        double small = 0;
        for (int turn = 0; turn < 2; ++turn) {
            // Turn 0 goes big then small, turn 1 small then big. The order big, small, small, big
            // spreads a steady drift of the machine evenly over both rooms.
            for (const bool isBig : {turn == 0, turn != 0}) {
                QWidget* opened =
                    isBig ? openRoom(kBigRoom, bigName, &big) : openRoom(kSmallRoom, smallName, &small);
                if (!opened)
                    return false;
                closeRoom(opened);
            }
        }
        // Each sum holds two opens: 120 ms and 100 ms would print 110.
        result("chat_open_ms", big / 2);
        result("chat_open_small_ms", small / 2);
        // Untimed and left open: the message manager and the paging below work beside this chat.
        QWidget* window = openRoom(kBigRoom, bigName);
        if (!window)
            return false;
        settle(window);
        QElapsedTimer clock;
        clock.start();
        MsgMgrWnd* manager = MsgMgrWnd::instance(true);
        manager->showRoom(Orvan::ROOM_TYPE_GROUPCHAT, kBigRoom);
        manager->show();
        settle(manager);
        result("msgmgr_open_ms", elapsedMs(clock));
        manager->close();
        settle(window);
        auto* view = window->findChild<BaseChatBrowser*>();
        std::vector<double> pages;
        for (int page = 1; page <= 40; ++page) {
            // From the top, a wheel turn upwards has nothing loaded left to scroll through.
            // Getting there is settled before the clock restarts.
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
            settle(window);
            const QPoint at = view->viewport()->rect().center();
            // Qt counts 120 per wheel notch, so 480 is four notches, and the positive sign means
            // upwards.
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 480), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            clock.restart();
            QApplication::sendEvent(view->viewport(), &wheel);
            settle(window);
            pages.push_back(elapsedMs(clock));
        }
        // Averages ten pages starting at index from, which must be at most 30 as there are 40
        // pages.
        const auto mean = [&](size_t from) {
            double sum = 0;
            for (size_t i = from; i < from + 10; ++i)
                sum += pages[i];
            return sum / 10;
        };
        result("older_page_first_ms", mean(0));
        // The mean of pages 31 to 40, not page 40 alone; set beside the mean of pages 1 to 10, it
        // shows whether paging slows as more is loaded.
        result("older_page_40_ms", mean(30));
        window->close();
        return true;
    }

    static void history()
    {
        HistoryPager pager(QtOrvanClient::instance()->IMMngr());
        // Set before the clock starts. The pager is driven without a window, so these figures hold
        // no painting.
        pager.setSearch("needle", 0, std::string());
        QElapsedTimer clock;
        clock.start();
        const int hits = pager.searchCount();
        // Starting from the last hit gives the Previous steps below something to walk back
        // through.
        pager.searchStep(HistoryPager::Last);
        pager.searchHits();
        result("history_search_ms", elapsedMs(clock));
        result("history_hits", hits);
        double total = 0;
        for (int step = 0; step < 10; ++step) {
            clock.restart();
            pager.searchStep(HistoryPager::Previous);
            pager.searchHits();
            total += elapsedMs(clock);
        }
        result("history_step_ms", total / 10);
    }

    std::string m_mode;
    std::string m_account;
    QTimer m_poll;
    // Runs from the sign-in click; signin_ms and org_stored_ms are read from it.
    QElapsedTimer m_clock;
    bool m_loginClicked = false;
    bool m_orgAnnounced = false;
    std::unique_ptr<MemoryCurve> m_curve;
};

} // namespace

int members()
{
    const char* value = std::getenv(kMembersVariable);
    // Text that is no number, zero and negatives all fall back to the default: "5000" gives 5000,
    // while "abc", "0" and "-3" give kMembers.
    return value && std::atoi(value) > 0 ? std::atoi(value) : kMembers;
}

int run(int argc, char** argv)
{
    // Needs the mode in argv[2], the program directory in argv[3] and the account in argv[4].
    if (argc < 5)
        return 2;
    SetProgramDir(argv[3]);
    OrvanApp::prepareProcess();
    ovtest::mountResourcePacks();
    // Registered before the application runs, so that the factory is there when the main window is
    // to be made.
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    OrvanApp app(argc, argv);
    // Built after the application, whose event loop its timer needs, and so destroyed before it.
    Driver driver(argv[2], argv[4]);
    return app.run();
}

} // namespace ScaleChild
} // namespace orvanbench
