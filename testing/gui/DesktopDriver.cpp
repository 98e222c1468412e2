/*
 * Finds, moves and feeds input to windows by running xdotool, whose exit code and output give the
 * result; pictures come through Qt's screen instead. A DesktopWindow is a snapshot of id, title
 * and geometry, and of the methods here only move updates the one it is given. The waiting methods
 * repeat a query through waitUntil until it gives the wanted answer or time runs out. To catch a
 * pop-up, programWindows is read before the action that opens it, and that list is handed to
 * waitForNewWindow afterwards.
 */
#include "testing/gui/DesktopDriver.h"

#include "testing/asyncnet/Polling.h"

#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace ovtest {

namespace {

// Limit in milliseconds for one xdotool run, so that a --sync command that never sees its change
// cannot block the test for good.
const int kCommandMs = 10000;

// Runs xdotool; true when it succeeded, with its standard output in *output.
bool xdotool(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A program that cannot be started fails here too, as does one that crashes or exits with a
    // code other than 0. *output is then left as it was.
    if (!process.waitForFinished(kCommandMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

// "X=10 Y=20 WIDTH=550 HEIGHT=320" as xdotool's --shell output gives it.
QRect geometryOf(unsigned long id)
{
    // When the command fails no values are stored and the result is an empty rectangle, which
    // windows() uses to drop the entry.
    QHash<QString, int> values;
    QString text;
    xdotool({"getwindowgeometry", "--shell", QString::number(id)}, &text);
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const int equals = line.indexOf('=');
        // For "WIDTH=550" the sign is at 5, giving the key "WIDTH" and the value 550. Lines
        // without a name before the sign are skipped.
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

} // namespace

std::vector<DesktopWindow> DesktopDriver::windows(const QString& title)
{
    std::vector<DesktopWindow> found;
    // xdotool takes a regular expression: escaping makes a dot or bracket in the title literal,
    // and the anchors keep out longer titles that contain it.
    const QString pattern = "^" + QRegularExpression::escape(title) + "$";
    QString ids;
    xdotool({"search", "--onlyvisible", "--name", pattern}, &ids);
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        DesktopWindow window;
        window.id = id.toULong();
        window.title = title;
        window.geometry = geometryOf(window.id);
        // A window that closes between the search and the geometry query has an empty geometry and
        // is left out.
        if (window.valid() && !window.geometry.isEmpty())
            found.push_back(window);
    }
    return found;
}

DesktopWindow DesktopDriver::waitForWindow(const QString& title, const Match& match, int timeoutMs)
{
    // Set only on a match, so after the time-out its id is still 0 and valid() is false.
    DesktopWindow result;
    waitUntil(
        [&] {
            for (const DesktopWindow& window : windows(title)) {
                if (match(window)) {
                    result = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return result;
}

bool DesktopDriver::waitUntilGone(const DesktopWindow& window, int timeoutMs)
{
    return waitUntil(
        [&] {
            for (const DesktopWindow& shown : windows(window.title)) {
                // Compared by id, so another window with the same title does not prolong the wait.
                if (shown.id == window.id)
                    return false;
            }
            return true;
        },
        timeoutMs);
}

std::vector<unsigned long> DesktopDriver::programWindows(const DesktopWindow& window)
{
    std::vector<unsigned long> ids;
    QString pid;
    // Without a process id there is nothing to search by, and the list is empty.
    if (!xdotool({"getwindowpid", QString::number(window.id)}, &pid))
        return ids;
    QString found;
    xdotool({"search", "--onlyvisible", "--pid", pid.trimmed()}, &found);
    for (const QString& id : found.split('\n', Qt::SkipEmptyParts))
        ids.push_back(id.toULong());
    return ids;
}

bool DesktopDriver::waitForMoreWindows(const DesktopWindow& window, const std::vector<unsigned long>& before,
                                       int timeoutMs)
{
    return waitForNewWindow(window, before, timeoutMs).valid();
}

DesktopWindow DesktopDriver::waitForNewWindow(const DesktopWindow& window,
                                              const std::vector<unsigned long>& before, int timeoutMs)
{
    DesktopWindow result;
    waitUntil(
        [&] {
            for (unsigned long id : programWindows(window)) {
                // With 5 and 9 in before and 5, 9 and 12 mapped now, 12 is the new window.
                if (std::find(before.begin(), before.end(), id) == before.end()) {
                    result.id = id;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (!result.valid())
        return result;
    // Title and geometry are asked for only now, as the search by process gives ids alone.
    QString title;
    xdotool({"getwindowname", QString::number(result.id)}, &title);
    result.title = title.trimmed();
    result.geometry = geometryOf(result.id);
    return result;
}

bool DesktopDriver::raise(const DesktopWindow& window)
{
    return xdotool({"windowraise", QString::number(window.id)});
}

bool DesktopDriver::activate(const DesktopWindow& window)
{
    // The keyboard is given only if raising worked; --sync waits for the focus to change.
    return raise(window) && xdotool({"windowfocus", "--sync", QString::number(window.id)});
}

bool DesktopDriver::waitForKeyboard(const DesktopWindow& window, int timeoutMs)
{
    return waitUntil(
        [&] {
            QString focus;
            return xdotool({"getwindowfocus", "-f"}, &focus) && focus.trimmed().toULong() == window.id;
        },
        timeoutMs);
}

bool DesktopDriver::move(DesktopWindow& window, const QPoint& topLeft)
{
    if (!xdotool({"windowmove", "--sync", QString::number(window.id), QString::number(topLeft.x()),
                  QString::number(topLeft.y())}))
        return false;
    // The geometry takes the requested point without asking the server again; on failure it stays
    // unchanged.
    window.geometry.moveTopLeft(topLeft);
    return true;
}

bool DesktopDriver::click(const DesktopWindow& window, const QPoint& at)
{
    // One run both moves the pointer, to a point relative to the window, and clicks there.
    return xdotool({"mousemove", "--window", QString::number(window.id), QString::number(at.x()),
                    QString::number(at.y()), "click", "1"});
}

bool DesktopDriver::doubleClick(const DesktopWindow& window, const QPoint& at)
{
    // Two clicks 80 ms apart, to count as one double click.
    return xdotool({"mousemove", "--window", QString::number(window.id), QString::number(at.x()),
                    QString::number(at.y()), "click", "--repeat", "2", "--delay", "80", "1"});
}

bool DesktopDriver::rightClick(const DesktopWindow& window, const QPoint& at)
{
    return xdotool({"mousemove", "--window", QString::number(window.id), QString::number(at.x()),
                    QString::number(at.y()), "click", "3"});
}

bool DesktopDriver::type(const QString& text)
{
    // At 40 ms a character, the command limit of 10000 ms leaves room for fewer than 250
    // characters.
    return xdotool({"type", "--delay", "40", text});
}

bool DesktopDriver::key(const QString& keys)
{
    return xdotool({"key", keys});
}

QImage DesktopDriver::grab(const DesktopWindow& window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !window.valid())
        return QImage();
    return screen->grabWindow(window.id).toImage();
}

QImage DesktopDriver::grabPainted(const DesktopWindow& window, int timeoutMs)
{
    QImage picture;
    waitUntil(
        [&] {
            // Replaced at each try, so a time-out still returns the latest picture, blank or not.
            picture = grab(window);
            return !isBlank(picture);
        },
        timeoutMs);
    return picture;
}

bool DesktopDriver::isBlank(const QImage& image)
{
    if (image.isNull())
        return true;
    QHash<QRgb, int> counts;
    // Highest count of a single colour, kept up to date while counting so that no second pass is
    // needed.
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, ++counts[image.pixel(x, y)]);
    }
    const int pixels = image.width() * image.height();
    // In a picture of 100 by 100 pixels, 9501 of one colour make it blank and 9500 do not; fewer
    // than 16 colours make it blank in either case.
    return counts.size() < 16 || most > pixels * 95 / 100;
}

} // namespace ovtest
