/*
 * Tests the migration window alone and together with a real worker thread. The first tests grab
 * the window into an image and judge it by pixels: panel, logo, text, second line and moving dots.
 * The others connect the thread's signals to the window's slots, run the application loop until
 * the window ends it, and check the exit code, the message box and the databases. In those tests
 * the thread is joined before its output or files are read.
 */
#include "migrate/ui/DataMigrationWidget.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/tests/MigTestHome.h"
#include "migrate/ui/DataMigrationThread.h"
#include "testing/StdoutCapture.h"
#include "testing/gui/AppLoop.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace data_migration_widget_test {

namespace {

// The right end of the progress text: the last column right of the logo with
// a white pixel in the text's band.
int textEnd(const QImage& image)
{
    // The bounds below are in logical units while the image is in device pixels. At a scale of 2
    // the band runs from row 50 up to row 100, starting at column 200.
    const qreal scale = image.devicePixelRatio();
    // Stays -1 when no pixel qualifies, so a missing text fails the comparisons made with the
    // result.
    int end = -1;
    for (int y = int(25 * scale); y < int(50 * scale); ++y) {
        for (int x = int(100 * scale); x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Nearly white and nearly opaque, which takes in softened glyph edges but not the
            // translucent black panel.
            if (c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200)
                end = std::max(end, x);
        }
    }
    return end;
}

QImage rendered(DataMigrationWidget& window)
{
    // One fixed format lets two grabs be compared pixel by pixel and keeps the alpha the panel
    // checks read.
    return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DataMigrationWidgetTest, aFramelessTranslucentWindowOfFixedSizeWithLogoAndPanel)
{
    DataMigrationWidget window;
    window.show();
    ASSERT_TRUE(ovtest::waitExposed(&window));

    EXPECT_EQ(QSize(300, 75), window.size());
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ("WindowTitle", window.windowTitle());
    EXPECT_FALSE(window.windowIcon().isNull());

    const QImage image = rendered(window);
    const qreal scale = image.devicePixelRatio();
    // Takes logical window coordinates, so the points hold on a scaled screen too.
    const auto at = [&](int x, int y) { return image.pixelColor(int(x * scale), int(y * scale)); };
    // Outside the rounded corner nothing is drawn.
    EXPECT_EQ(0, at(0, 0).alpha());
    // The panel: translucent black.
    EXPECT_EQ(0, at(150, 66).red());
    // The tolerance of 2 leaves room for rounding when colours are blended and converted.
    EXPECT_NEAR(120, at(150, 66).alpha(), 2);
    // The logo, blue, at (20, 15).
    const QColor logo = at(26, 21);
    EXPECT_GT(logo.blue(), logo.red() + 60);
    EXPECT_GT(logo.alpha(), 200);
    EXPECT_GT(textEnd(image), int(110 * scale));
}

TEST(DataMigrationWidgetTest, standsInTheMiddleOfTheScreenAndShowsTheAccountAndStep)
{
    DataMigrationWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A rectangle of even width has no middle pixel and QRect rounds to a whole one, so the two
    // centres may differ by one.
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 1);

    const QImage before = rendered(window);
    window.onProgress("13800000000", "CStrategy2 RoomTrans");
    EXPECT_EQ("13800000000 CStrategy2 RoomTrans", window.Progress());
    const QImage after = rendered(window);
    // A second line below the progress text.
    const qreal scale = after.devicePixelRatio();
    // Compares the strip below the progress text before and after the call; a line of text must
    // alter more than a few pixels.
    int changed = 0;
    for (int y = int(48 * scale); y < int(64 * scale); ++y) {
        for (int x = int(100 * scale); x < after.width(); ++x)
            changed += after.pixel(x, y) != before.pixel(x, y);
    }
    EXPECT_GT(changed, 20);
}

TEST(DataMigrationWidgetTest, theDotsAdvanceEveryHalfSecond)
{
    DataMigrationWidget window;
    window.show();
    ASSERT_TRUE(ovtest::waitExposed(&window));
    auto* timer = window.findChild<QTimer*>();
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(500, timer->interval());
    EXPECT_TRUE(timer->isActive());

    // Must be taken before the first tick, while the count is still at its starting value of 3.
    const QImage threeDots = rendered(window);
    EXPECT_EQ(3, window.DotCount());
    QSignalSpy ticks(timer, &QTimer::timeout);
    std::vector<int> ends;
    // From 3 the count wraps to 0 and climbs again, so four ticks make one full round.
    for (int dots : {0, 1, 2, 3}) {
        // The wait ends at the tick itself, so a round takes about two seconds; the long limit
        // only matters on a slow machine.
        ASSERT_TRUE(ticks.wait(ovtest::scaled(10000)));
        EXPECT_EQ(dots, window.DotCount());
        ends.push_back(textEnd(rendered(window)));
    }
    // No dots, then one, two and three, each reaching further right.
    EXPECT_LT(ends[0], ends[1]);
    EXPECT_LT(ends[1], ends[2]);
    EXPECT_LT(ends[2], ends[3]);
    EXPECT_EQ(textEnd(threeDots), ends[3]);
    // After a full round the picture is the same to the pixel, so nothing but the dots has moved.
    EXPECT_EQ(threeDots, rendered(window));
}

TEST(DataMigrationWidgetTest, aCompletedMigrationClosesTheWindowAndEndsTheLoopWithZero)
{
    migtest::MigTestHome home;
    const std::string account = home.makeAccount("13800000000", 5);
    home.setRootVersion(5);
    DataMigrationWidget window;
    // Declared after the window, so it is destroyed first and never outlives the receiver of its
    // signals.
    DataMigrationThread worker(5, 6, "Orvan");
    // Before the window's own slot, which ends the loop.
    Qt::HANDLE deliveredOn = nullptr;
    // With the window as context object Qt runs the lambda in the window's thread, even when the
    // signal comes from the worker. The thread id noted here is compared with the test's own
    // below.
    QObject::connect(&worker, &DataMigrationThread::done, &window,
                     [&deliveredOn] { deliveredOn = QThread::currentThreadId(); });
    QObject::connect(&worker, &DataMigrationThread::done, &window, &DataMigrationWidget::onClose);

    ovtest::StdoutCapture out;
    const int code = ovtest::runAppLoop([&] {
        worker.start();
        window.show();
    });
    // The loop ends on done, when the thread may still be on its way out; join it before reading
    // its output and the database.
    worker.wait();
    const std::string printed = out.take();

    EXPECT_EQ(0, code);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QThread::currentThreadId(), deliveredOn);
    EXPECT_NE(std::string::npos, printed.find("CStrategy6 end!!!DB update end."));
    EXPECT_EQ("6", migtest::queryOne(account + "/1002.db3", "select version from DataFormat;"));
}

void throwAtMessageStamp(const char* key)
{
    // Other keys pass, so the chain gets as far as the first message database before the exception
    // leaves the hook.
    if (std::strcmp(key, "1002.db3") == 0)
        throw std::runtime_error("out of order");
}

// An exception ends the whole chain, unlike a database error, which costs only the one account.
// The user must confirm the box before the window lets the loop end.
TEST(DataMigrationWidgetTest, anExceptionInTheChainIsShownThenTheLoopEndsWithMinusOne)
{
    migtest::MigTestHome home;
    home.makeAccount("13800000000", 2);
    home.setRootVersion(2);
    DataMigrationWidget window;
    DataMigrationThread worker(2, 6, "Orvan");
    QObject::connect(&worker, &DataMigrationThread::done, &window, &DataMigrationWidget::onClose);
    QSignalSpy toClose(&window, &DataMigrationWidget::toClose);
    QString title;
    QString text;
    // A modal box holds up the code that opened it, so the checks and the click have to come from
    // this callback, set up before the loop starts.
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* found) {
        auto* box = qobject_cast<QMessageBox*>(found);
        ASSERT_NE(nullptr, box);
        title = box->windowTitle();
        text = box->text();
        // Zero here and one after the loop: toClose may follow only once the box is dismissed.
        EXPECT_EQ(0, toClose.count());
        EXPECT_TRUE(window.isVisible());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(nullptr, ok);
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });

    // The hook is set through a free function and outlasts the test's objects, so it goes in
    // before the thread starts and comes out only after the thread is joined. Left in place, it
    // would throw in later tests as well.
    SetLedgerFaultHook(throwAtMessageStamp);
    ovtest::StdoutCapture out;
    const int code = ovtest::runAppLoop([&] {
        worker.start();
        window.show();
    });
    worker.wait();
    const std::string printed = out.take();
    SetLedgerFaultHook(nullptr);

    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(-1, code);
    EXPECT_EQ(1, toClose.count());
    EXPECT_EQ("WindowTitle", title);
    EXPECT_EQ("Error_Infor", text);
    // Strategy 3 was cut short: neither its end nor any later strategy.
    EXPECT_NE(std::string::npos, printed.find("DB update begin.CStrategy3 start!!!"));
    EXPECT_EQ(std::string::npos, printed.find("CStrategy3 end!!!"));
    EXPECT_EQ(std::string::npos, printed.find("CStrategy4"));
    EXPECT_EQ(std::string::npos, printed.find("DB update end."));
}

// One account left behind: the box names it and the step it stopped at, and
// the chain went on with the others.
TEST(DataMigrationWidgetTest, theFailureBoxNamesTheAccountAndStepLeftBehind)
{
    migtest::MigTestHome home;
    const std::string damaged = home.makeAccount("13800000000", 5);
    const std::string healthy = home.makeAccount("13900000000", 5);
    ovtest::writeFile(damaged + "/1002.db3", std::string(4096, 'x'));
    home.setRootVersion(5);
    DataMigrationWidget window;
    DataMigrationThread worker(5, 6, "Orvan");
    QObject::connect(&worker, &DataMigrationThread::progress, &window, &DataMigrationWidget::onProgress);
    QObject::connect(&worker, &DataMigrationThread::leftBehind, &window, &DataMigrationWidget::onLeftBehind);
    QObject::connect(&worker, &DataMigrationThread::done, &window, &DataMigrationWidget::onClose);
    QSignalSpy progress(&worker, &DataMigrationThread::progress);
    QString text;
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* found) {
        auto* box = qobject_cast<QMessageBox*>(found);
        ASSERT_NE(nullptr, box);
        text = box->text();
        // With automatic detection Qt could take the text for rich text and lose the line breaks.
        EXPECT_EQ(Qt::PlainText, box->textFormat());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(nullptr, ok);
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });

    ovtest::StdoutCapture out;
    const int code = ovtest::runAppLoop([&] {
        worker.start();
        window.show();
    });
    worker.wait();
    out.take();

    EXPECT_TRUE(driver.acted());
    // The chain ran to its end, yet one account left behind is enough for the failure code.
    EXPECT_EQ(-1, code);
    // After the two headings comes the entry for the account: its name, a colon, then the strategy
    // and the database it stopped at.
    EXPECT_EQ("Error_Infor\n\nError_Detail\n13800000000: CStrategy6 1002.db3", text);
    EXPECT_EQ("6", migtest::dataFormat(healthy + "/1002.db3"));
    // Joins the signal's two arguments, account and step, into one string. The spy is read only
    // after the join, when the thread can no longer add to it.
    QStringList steps;
    for (const QList<QVariant>& signal : progress)
        steps << signal.at(0).toString() + " " + signal.at(1).toString();
    EXPECT_TRUE(steps.contains("13900000000 CStrategy6 1002.db3")) << steps.join(", ").toStdString();
}

} // namespace

} // namespace data_migration_widget_test
