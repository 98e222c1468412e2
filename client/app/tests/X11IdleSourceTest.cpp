// Idle time from a real X server: a private Xvfb started on a free display.
#include "client/app/X11IdleSource.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Xvfb on the first free display, stopped with the object.
class Xvfb {
public:
    Xvfb()
    {
        m_process.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp"});
        if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000))
            m_display = ":" + m_process.readLine().trimmed().toStdString();
    }
    ~Xvfb()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    const std::string& display() const { return m_display; }

private:
    QProcess m_process;
    std::string m_display;
};

TEST(X11IdleSourceTest, theScreenSaverExtensionReportsTimeWithoutInputGrowing)
{
    Xvfb server;
    ASSERT_FALSE(server.display().empty());
    std::unique_ptr<X11IdleSource> source = X11IdleSource::open(server.display().c_str());
    ASSERT_NE(nullptr, source);
    const uint32_t first = source->idleMs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return source->idleMs() >= first + 200; }, 10000));
}

TEST(X11IdleSourceTest, aDisplayThatCannotBeOpenedGivesNoSource)
{
    EXPECT_EQ(nullptr, X11IdleSource::open(":64999"));
}

} // namespace
