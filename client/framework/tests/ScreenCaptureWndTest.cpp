// The screen capture on a real X server (Xvfb): the desktop picture, the
// region picked with the mouse, and each way a capture ends. The screen with
// a picked region is saved for review (screenshots/screen-capture.png).
#include "client/framework/ScreenCaptureWnd.h"

#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/ScreenCaptureTool.h"
#include "client/framework/Skin.h"
#include "client/framework/StandardLocations.h"
#include "testing/TempDir.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace screen_capture_wnd_test {

namespace {

const QColor kDesktop("#dfe4ea");
const QColor kCard("#e5484d");
// The picked region, 320 to 439 across and 220 to 309 down, lies wholly inside this card, so each
// pixel of a correct copy has the card's colour.
const QRect kCardRect(300, 200, 240, 160);
// Picked inside the card.
const QRect kPicked(320, 220, 120, 90);

// Records what the capture delivers to its connected slot.
class Receiver : public QObject {
    Q_OBJECT
public:
    struct End {
        QImage image;
        bool finished;
    };
    // Gets one entry per end of a capture, so its size shows whether an end was reported twice or
    // not at all.
    QList<End> ends;

public slots:
    // Found by its signature as text, which is why the class needs Q_OBJECT and the .moc file
    // included at the end.
    void slotDone(const QImage& image, bool finished) { ends.append(End{image, finished}); }
};

QWidget* filled(QWidget* widget, const QColor& colour)
{
    // A plain child widget does not paint its own background by default, and the card would not be
    // seen without this.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

// Every test starts with a capture already running over a known desktop. The window comes from
// screenCaptureWnd() and is not deleted here, while the receiver is new for each test.
class ScreenCaptureWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        // Without a frame, positions inside this widget are positions on the screen, so the
        // constants above hold for both.
        desktop = filled(new QWidget(nullptr, Qt::FramelessWindowHint), kDesktop);
        desktop->setGeometry(QGuiApplication::primaryScreen()->geometry());
        QWidget* card = filled(new QWidget(desktop), kCard);
        card->setGeometry(kCardRect);
        auto* label = new QLabel(QStringLiteral("项目讨论组 · 今天 10:24"), desktop);
        label->move(kCardRect.left(), kCardRect.bottom() + 12);
        desktop->show();
    }
    // The card and the label are children of the desktop widget and are deleted with it.
    static void TearDownTestSuite() { delete desktop; }

    void SetUp() override
    {
        ASSERT_EQ(QString("xcb"), QGuiApplication::platformName());
        ASSERT_TRUE(ovtest::waitExposed(desktop));
        wnd = ScreenCaptureWnd::screenCaptureWnd();
        ASSERT_NE(nullptr, wnd);
        ASSERT_TRUE(wnd->connectTo(&receiver, "slotDone(const QImage&, bool)"));
        wnd->showFullDesktop(true);
        // The picture is taken a moment later, then the window shows.
        ASSERT_TRUE(ovtest::waitFor([this] { return wnd->isVisible(); }, 10000));
        ASSERT_TRUE(ovtest::waitExposed(wnd));
    }
    void TearDown() override
    {
        // Some tests leave a capture running, so it is ended here before the next test starts its
        // own. The connection is cut only afterwards, as the receiver goes away with this test.
        wnd->cancel();
        QObject::disconnect(wnd, nullptr, &receiver, nullptr);
    }

    // Drags from the top left corner over the middle to one pixel past the region: for kPicked the
    // button is released at (440, 310), while the last picked pixel is (439, 309). The press takes
    // a position in the window, the moves and the release take one on the screen.
    void pick(const QRect& area)
    {
        ovtest::pressAt(wnd, area.topLeft());
        ovtest::moveTo(wnd, wnd->mapToGlobal(area.topLeft() + QPoint(area.width() / 2, area.height() / 2)));
        const QPoint end = wnd->mapToGlobal(area.topLeft() + QPoint(area.width(), area.height()));
        ovtest::moveTo(wnd, end);
        ovtest::releaseAt(wnd, end);
    }
    QToolButton* button(const char* name) const { return wnd->findChild<QToolButton*>(name); }

    static QWidget* desktop;
    ScreenCaptureWnd* wnd = nullptr;
    Receiver receiver;
};

QWidget* ScreenCaptureWndTest::desktop = nullptr;

TEST_F(ScreenCaptureWndTest, coversTheDesktopAndCopiesThePickedRegion)
{
    EXPECT_TRUE(wnd->capturing());
    // The virtual geometry spans all screens, not just the primary one.
    EXPECT_EQ(QGuiApplication::primaryScreen()->virtualGeometry(), wnd->geometry());
    EXPECT_FALSE(button("btnCopy")->isVisible());
    // Asked twice, the slot still hears each end once.
    ASSERT_TRUE(wnd->connectTo(&receiver, "slotDone(QImage,bool)"));

    pick(kPicked);
    EXPECT_EQ(kPicked, wnd->selection());
    ASSERT_TRUE(button("btnCopy")->isVisible());
    const QRect bar = button("btnCopy")->parentWidget()->geometry();
    EXPECT_GT(bar.top(), kPicked.bottom());
    // The bar ends flush with the region: 320 + 120 = 440, and right() is inclusive, hence the +
    // 1.
    EXPECT_EQ(kPicked.left() + kPicked.width(), bar.right() + 1);
    // Lets pending paint events run, so that the picked region and its bar are on the screen
    // before it is saved.
    QTest::qWait(0);
    ovtest::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(
                               kCardRect.adjusted(-120, -80, 160, 120)),
                           "screen-capture");

    ovtest::clickOn(button("btnCopy"));
    // Exactly one end although connectTo() was called twice, with two spellings of the same
    // signature.
    ASSERT_EQ(1, receiver.ends.size());
    EXPECT_TRUE(receiver.ends[0].finished);
    const QImage& image = receiver.ends[0].image;
    EXPECT_EQ(kPicked.size(), image.size());
    EXPECT_EQ(kCard.rgb(), image.pixel(0, 0));
    // The first and last pixel both have the card's colour, so neither the frame of the selection
    // nor any shading got into the copy.
    EXPECT_EQ(kCard.rgb(), image.pixel(image.width() - 1, image.height() - 1));
    EXPECT_FALSE(wnd->capturing());
    EXPECT_FALSE(wnd->isVisible());
}

// One way to end a capture. finished says whether the receiver must be handed the image.
struct EndCase {
    const char* name;
    std::function<void(ScreenCaptureWnd*)> act;
    bool finished;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

// The base fixture has no parameter because the TEST_F tests use it as well; the parameter is
// added only here.
class ScreenCaptureWndEndTest : public ScreenCaptureWndTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ScreenCaptureWndEndTest, endsOnceWithTheImageOnlyWhenFinished)
{
    pick(kPicked);
    GetParam().act(wnd);
    ASSERT_EQ(1, receiver.ends.size());
    EXPECT_EQ(GetParam().finished, receiver.ends[0].finished);
    // The image must be null exactly when the capture was not finished.
    EXPECT_EQ(GetParam().finished, !receiver.ends[0].image.isNull());
    EXPECT_FALSE(wnd->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    ScreenCaptureWndTest, ScreenCaptureWndEndTest,
    ::testing::Values(
        EndCase{"enter", [](ScreenCaptureWnd* w) { QTest::keyClick(w, Qt::Key_Return); }, true},
        EndCase{"doubleClickInside", [](ScreenCaptureWnd* w) { ovtest::doubleClickAt(w, kPicked.center()); },
                true},
        EndCase{"escape", [](ScreenCaptureWnd* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
        EndCase{"cancelButton",
                [](ScreenCaptureWnd* w) { ovtest::clickOn(w->findChild<QToolButton*>("btnCancel")); }, false},
        EndCase{"rightClickTwice",
                [](ScreenCaptureWnd* w) {
                    // The first right click only drops the region and leaves the capture running;
                    // without a region, the second one ends it.
                    ovtest::clickOn(w, Qt::RightButton);
                    EXPECT_TRUE(w->selection().isEmpty());
                    EXPECT_TRUE(w->capturing());
                    ovtest::clickOn(w, Qt::RightButton);
                },
                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenCaptureWndTest, enterWithoutARegionDoesNothing)
{
    QTest::qWait(0);
    ovtest::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "screen-capture-start");
    // Nothing has been picked, so the key that finishes a capture with a region must neither end
    // it nor deliver anything.
    QTest::keyClick(wnd, Qt::Key_Return);
    EXPECT_TRUE(receiver.ends.isEmpty());
    EXPECT_TRUE(wnd->capturing());
}

TEST_F(ScreenCaptureWndTest, savingWritesThePngAndEndsWithoutHandingTheImageOver)
{
    ovtest::TempDir folder;
    const QString path = QString::fromStdString(folder.file("shot.png"));
    pick(kPicked);
    FileDialogAnswerer::instance().clear();
    // The answer is queued before the click, because the file dialog is asked for while the click
    // is handled.
    FileDialogAnswerer::instance().setNextAnswer(QStringList{path});
    ovtest::clickOn(button("btnSave"));

    ASSERT_EQ(1, FileDialogAnswerer::instance().asked().size());
    EXPECT_EQ(QString("保存截图"), FileDialogAnswerer::instance().asked()[0].title);
    EXPECT_TRUE(FileDialogAnswerer::instance().asked()[0].text.endsWith(".png"));
    ASSERT_EQ(1, receiver.ends.size());
    // Although the file was written, the end is reported as not finished, so the receiver does not
    // take the image as well.
    EXPECT_FALSE(receiver.ends[0].finished);
    QImageReader reader(path);
    EXPECT_EQ(QByteArray("png"), reader.format());
    EXPECT_EQ(kPicked.size(), reader.size());
}

// Each account's save dialog starts where that account saved last.
TEST_F(ScreenCaptureWndTest, theSaveFolderIsRememberedPerAccount)
{
    ovtest::TempDir accounts;
    ovtest::TempDir shots;
    const std::string first = accounts.file("13800000001");
    const std::string second = accounts.file("13800000002");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(first)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(second)));
    // Saves one capture to the path and returns the folder that the dialog offered, not the one
    // that was chosen. Saving ends the capture, so a new one is started for the next call.
    auto saveAs = [this](const QString& path) {
        // Drops the questions of earlier calls, so that the first one in the list belongs to this
        // save.
        FileDialogAnswerer::instance().clear();
        FileDialogAnswerer::instance().setNextAnswer(QStringList{path});
        pick(kPicked);
        ovtest::clickOn(button("btnSave"));
        EXPECT_FALSE(wnd->capturing());
        wnd->showFullDesktop(true);
        EXPECT_TRUE(ovtest::waitFor([this] { return wnd->isVisible(); }, 10000));
        return QFileInfo(FileDialogAnswerer::instance().asked().value(0).text).absolutePath();
    };
    const QString pictures = QDir(QString::fromStdString(picturesLocation())).absolutePath();
    const QString shotFolder = QDir(QString::fromStdString(shots.path())).absolutePath();

    ScreenCaptureTool::init(first);
    EXPECT_EQ(QString::fromStdString(first) + "/screencapture.ini", ScreenCaptureTool::settingsFile());
    EXPECT_EQ(pictures, saveAs(shotFolder + "/a.png"));
    ScreenCaptureTool::init(second);
    // The first account has just saved elsewhere, yet the second still starts in the pictures
    // folder.
    EXPECT_EQ(pictures, saveAs(QString::fromStdString(second) + "/b.png"));
    ScreenCaptureTool::init(first);
    // Back with the first account, the folder of its own last save is offered, untouched by what
    // the second did in between.
    EXPECT_EQ(shotFolder, saveAs(shotFolder + "/c.png"));
    ScreenCaptureTool::init(std::string());
}

TEST_F(ScreenCaptureWndTest, aFileThatCannotBeWrittenIsReportedAndTheCaptureGoesOn)
{
    ovtest::TempDir folder;
    pick(kPicked);
    // The folders "no/such" do not exist, so the file cannot be created.
    FileDialogAnswerer::instance().setNextAnswer(
        QStringList{QString::fromStdString(folder.file("no/such/a.png"))});
    MsgBoxAnswerer::instance().clear();
    // Answers the message box that reports the failure.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    ovtest::clickOn(button("btnSave"));

    ASSERT_EQ(1, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ(QString("提示"), MsgBoxAnswerer::instance().asked()[0].title);
    EXPECT_TRUE(receiver.ends.isEmpty());
    EXPECT_TRUE(wnd->capturing());
    EXPECT_TRUE(ovtest::waitExposed(wnd));
    // The region has outlived the failed save, so the user can try again without picking anew.
    EXPECT_EQ(kPicked, wnd->selection());

    // A cancelled file dialog also brings the capture back.
    FileDialogAnswerer::instance().setNextAnswer(QStringList());
    // Uses the region that is still picked; the empty answer stands for a dialog closed without a
    // file.
    ovtest::clickOn(button("btnSave"));
    EXPECT_TRUE(receiver.ends.isEmpty());
    EXPECT_TRUE(wnd->isVisible());
}

} // namespace

} // namespace screen_capture_wnd_test

#include "ScreenCaptureWndTest.moc"
