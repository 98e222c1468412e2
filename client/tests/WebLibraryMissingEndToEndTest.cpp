// The installed program on a machine where its web library is missing, on a
// virtual X display against the development server: the program folder is
// laid from the install package's list of runtime files without
// libOrvanWeb.so, and the build's own folder, which the program's library
// path names after its own, is hidden from it (a mount namespace of its
// own). A user signs in and opens the organisation pages from the main
// window's tool bar: the window says the web component could not be loaded,
// the program says why in its output and never made the OpenGL context the
// engine needs, and it goes on answering.
#include "client/tests/EndToEndSession.h"

#include "testing/gui/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

namespace web_library_missing_end_to_end_test {
namespace {

using namespace e2e;

// Points of the main window: its organisation tab, and the organisation
// tab's last tool button (组织管理) counted from the window's bottom right.
const QPoint kOrgTab(177, 174);
const int kToolsFromBottom = 34;
const int kOrgMgrFromRight = 33;
// The page's place in the organisation pages' window (878x680 inside the
// 8-pixel band: the caption and its band above it, 6 pixels on the other sides).
const QRect kPageArea(8 + 6, 8 + 38, 878 - 12, 680 - 44);

const char kMissingLine[] = "The web pages cannot be shown: libOrvanWeb.so is missing";

// The program folder as the installer lays it: the files the install
// package carries ("<path>|<file>" a line), the web library left out.
bool installWithoutWebLibrary(const QString& folder)
{
    QFile list(ovtest::buildFolder() + "/setup/installer/runtime-files.txt");
    if (!list.open(QIODevice::ReadOnly))
        return false;
    int copied = 0;
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('|');
        if (parts.size() != 2 || parts[0] == "libOrvanWeb.so")
            continue;
        const QString target = folder + "/" + QString::fromUtf8(parts[0]);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(QString::fromUtf8(parts[1]), target))
            return false;
        ++copied;
    }
    return copied > 0 && QFile::exists(folder + "/Orvan");
}

// Runs the program with an empty folder mounted over folder, for it alone.
QStringList hiding(const QString& folder)
{
    QStringList launcher{QStringLiteral("unshare")};
    if (::geteuid() != 0)
        launcher << QStringLiteral("--map-root-user");
    launcher << QStringLiteral("--mount") << QStringLiteral("sh") << QStringLiteral("-c")
             << QStringLiteral("mount -t tmpfs none \"$0\" && exec \"$@\"") << folder;
    return launcher;
}

// Whether the process has an OpenGL driver loaded (what making a context
// under X loads: the GLX vendor library and its DRI driver).
bool hasOpenGlDriver(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    return text.contains("libGLX_mesa") || text.contains("_dri.so") || text.contains("libgallium");
}

// The pixels of the area much darker than its background (its bottom left
// pixel): what text painted there shows; their bounds, empty when none.
QRect darkPixels(const QImage& picture, const QRect& area)
{
    const QRect inside = area.intersected(picture.rect());
    if (inside.isEmpty())
        return QRect();
    const int background = qGray(picture.pixel(inside.bottomLeft()));
    QRect bounds;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (background - qGray(picture.pixel(x, y)) > 96)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

class WebLibraryMissingEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        m_buildLibraries = QDir(ovtest::buildFolder() + "/bin").canonicalPath();
        // Hidden for nothing unless the library would be found there.
        ASSERT_TRUE(QFile::exists(m_buildLibraries + "/libOrvanWeb.so")) << m_buildLibraries.toStdString();
        ASSERT_TRUE(installWithoutWebLibrary(QString::fromStdString(m_program.path())));
        ASSERT_FALSE(QFile::exists(QString::fromStdString(m_program.file("libOrvanWeb.so"))));
        m_server =
            std::make_unique<ovtest::DevServerProcess>(m_state.path(), m_program.file("config/app.cfg"));
        ASSERT_TRUE(m_server->waitReady()) << "see " << m_state.file("devserver.log");
    }
    QString output() const
    {
        QFile file(QString::fromStdString(m_state.file("client.out")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Clicks 组织管理 on the main window's organisation tab; the window it opens.
    static DesktopWindow openOrganisationPages(const DesktopWindow& main)
    {
        const QPoint button(main.geometry.width() - kOrgMgrFromRight,
                            main.geometry.height() - kToolsFromBottom);
        EXPECT_TRUE(DesktopDriver::click(main, button));
        return DesktopDriver::waitForWindow(
            QStringLiteral("管理组织"), [](const DesktopWindow&) { return true; }, kWaitMs);
    }

    QString m_buildLibraries;
};

TEST_F(WebLibraryMissingEndToEndTest, theOrganisationPagesShowTheNoticeAndTheProgramGoesOn)
{
    Client zhang(m_program);
    zhang.startThrough(hiding(m_buildLibraries));
    zhang.logTo(QString::fromStdString(m_state.file("client.out")));
    DesktopWindow main;
    ASSERT_NO_FATAL_FAILURE(signInAlone(zhang, "13800000001", main)) << output().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeFirstSignInWindows(main));
    const QImage sessions = settledGrab(main);
    ASSERT_TRUE(DesktopDriver::click(main, kOrgTab));
    waitForChange(main, sessions);
    const QImage organisation = settledGrab(main);

    const DesktopWindow pages = openOrganisationPages(main);
    ASSERT_TRUE(pages.valid()) << "no organisation pages' window";
    const QImage shown = settledGrab(pages);
    Client::keep(pages, "web-library-missing-organisation-pages");
    // A line of text across the middle of the page's place, nothing else there.
    const QRect page = kPageArea.intersected(shown.rect());
    const QRect text = darkPixels(shown, page);
    ASSERT_FALSE(text.isEmpty()) << "nothing written where the page would be";
    EXPECT_LT(text.height(), page.height() / 8);
    EXPECT_LE(std::abs(text.center().x() - page.center().x()), 4);
    EXPECT_LE(std::abs(text.center().y() - page.center().y()), 4);
    // The look-up found no library before anything was loaded or made for it.
    EXPECT_TRUE(poll([&] { return output().contains(QLatin1String(kMissingLine)); }, 100))
        << output().toStdString();
    EXPECT_FALSE(hasOpenGlDriver(zhang.processId()));

    // The program goes on: the window closes, the main window answers, and
    // the pages opened again say the same.
    ASSERT_TRUE(DesktopDriver::requestClose(pages));
    ASSERT_TRUE(DesktopDriver::waitUntilGone(pages, kWaitMs));
    EXPECT_TRUE(zhang.running());
    const QPoint friendTab(244, 174);
    ASSERT_TRUE(DesktopDriver::click(main, friendTab));
    waitForChange(main, organisation);
    EXPECT_NE(settledGrab(main), organisation) << "the main window no longer answers";
    ASSERT_TRUE(DesktopDriver::click(main, kOrgTab));
    settledGrab(main);
    const DesktopWindow again = openOrganisationPages(main);
    ASSERT_TRUE(again.valid()) << "no organisation pages' window the second time";
    EXPECT_EQ(darkPixels(settledGrab(again), page), text);
    EXPECT_EQ(1, output().count(QLatin1String(kMissingLine)));
    EXPECT_FALSE(hasOpenGlDriver(zhang.processId()));
    EXPECT_TRUE(zhang.running());
    EXPECT_TRUE(zhang.terminate());
}

} // namespace
} // namespace web_library_missing_end_to_end_test
