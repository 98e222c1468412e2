// The program as a user meets it, on a virtual X display: the development
// server runs, Orvan starts against it, a seeded account signs in through the
// login window with real mouse and keyboard input, and the main window shows.
// Pictures of both windows are kept in build/screenshots for review.
#include "testing/TempDir.h"
#include "testing/devserver/DevServerProcess.h"
#include "testing/gui/DesktopDriver.h"
#include "testing/gui/ProgramFolder.h"
#include "testing/gui/Screenshots.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using ovtest::DesktopDriver;
using ovtest::DesktopWindow;

namespace {

const int kWaitMs = 30000;
const char kTitle[] = "Orvan";

// Points of the login window (550x320: an 8-pixel shadow band, the 180-pixel
// banner, the account page from (188, 48)).
const QPoint kAccountField(363, 95);
const QPoint kPasswordField(363, 145);
const QPoint kLogInButton(350, 237);

bool isLogInWindow(const DesktopWindow& window)
{
    return window.geometry.size() == QSize(550, 320);
}

bool isMainWindow(const DesktopWindow& window)
{
    return window.geometry.height() >= 600;
}

// One installed client with a home of its own, run as a process on the display.
class Client {
public:
    explicit Client(const ovtest::TempDir& program) : m_program(program) {}
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(m_home.path()));
        for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.remove(xdg);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QString::fromStdString(m_program.path()) + "/Orvan", QStringList());
        ASSERT_TRUE(m_process.waitForStarted(kWaitMs));
    }
    // The test runs no event loop: the wait takes in the process's end.
    bool running() { return !m_process.waitForFinished(0) && m_process.state() == QProcess::Running; }

    // Types the account and password into the login window and clicks "登 录".
    void signIn(const DesktopWindow& logIn, const QString& account, const QString& password)
    {
        ASSERT_TRUE(DesktopDriver::click(logIn, kAccountField));
        ASSERT_TRUE(DesktopDriver::type(account));
        ASSERT_TRUE(DesktopDriver::click(logIn, kPasswordField));
        ASSERT_TRUE(DesktopDriver::type(password));
        keep(logIn, "login-window");
        ASSERT_TRUE(DesktopDriver::click(logIn, kLogInButton));
    }

    // A picture of the window for review, which must show something.
    static void keep(const DesktopWindow& window, const QString& name)
    {
        const QImage picture = DesktopDriver::grab(window);
        EXPECT_FALSE(DesktopDriver::isBlank(picture)) << name.toStdString();
        EXPECT_FALSE(ovtest::saveScreenshot(picture, name).isEmpty()) << name.toStdString();
    }

private:
    const ovtest::TempDir& m_program;
    ovtest::TempDir m_home;
    QProcess m_process;
};

class GuiEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ovtest::installProgram(QString::fromStdString(m_program.path()), "bin/Orvan", true));
        m_server = std::make_unique<ovtest::DevServerProcess>(m_state.path(), m_program.file("config/app.cfg"));
        ASSERT_TRUE(m_server->waitReady()) << "see " << m_state.file("devserver.log");
    }

    ovtest::TempDir m_program;
    ovtest::TempDir m_state;
    std::unique_ptr<ovtest::DevServerProcess> m_server;
};

TEST_F(GuiEndToEndTest, aSeededAccountSignsInThroughTheLoginWindowAndTheMainWindowShows)
{
    Client zhang(m_program);
    ASSERT_NO_FATAL_FAILURE(zhang.start());
    const DesktopWindow logIn = DesktopDriver::waitForWindow(kTitle, isLogInWindow, kWaitMs);
    ASSERT_TRUE(logIn.valid()) << "no login window";

    ASSERT_NO_FATAL_FAILURE(zhang.signIn(logIn, "13800000001", "orvan123"));
    const DesktopWindow main = DesktopDriver::waitForWindow(kTitle, isMainWindow, kWaitMs);
    ASSERT_TRUE(main.valid()) << "no main window after signing in";
    EXPECT_TRUE(DesktopDriver::waitUntilGone(logIn, kWaitMs));
    EXPECT_TRUE(zhang.running());
    Client::keep(main, "main-window");
}

} // namespace
