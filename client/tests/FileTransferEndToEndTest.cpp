// Offline files between two signed-in clients on a virtual X display, handled
// as users handle them: 张伟 sends a file from his chat window's file button;
// 李娜 clicks "接收" in her chat window and finds the byte-identical file in
// her receive folder with the block done, "打开" hands it to the desktop (a
// stand-in xdg-open that writes down what it was asked to open); "另存为"
// writes a second file where she chooses; "取消" ends a running download and
// leaves no file. Pictures of both chat windows are kept for review.
#include "client/tests/EndToEndSession.h"

#include "testing/gui/ArgLogScript.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace file_transfer_end_to_end_test {

namespace {

using namespace e2e;

// The chat window's file button: the paper clip of the tool bar, which lies
// 142 pixels above the window's bottom edge (the input and its buttons below).
const int kFileButtonX = 131;
const int kToolBarFromBottom = 142;
// A file block's box: 280 pixels wide, a "#dfdfdf" border.
const int kBoxWidth = 280;
const QRgb kBoxBorder = qRgb(0xdf, 0xdf, 0xdf);

// The file blocks' boxes in a picture of a chat window, top to bottom: a top
// and a bottom edge of the border colour and the box's width, one above the
// other.
std::vector<QRect> fileBoxes(const QImage& picture)
{
    std::vector<QRect> edges;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x <= image.width(); ++x) {
            if (x < image.width() && (image.pixel(x, y) & 0xffffff) == (kBoxBorder & 0xffffff)) {
                ++run;
                continue;
            }
            if (run >= kBoxWidth - 2 && run <= kBoxWidth + 2)
                edges.emplace_back(x - run, y, run, 1);
            run = 0;
        }
    }
    std::vector<QRect> boxes;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const QRect& top = edges[i];
        const QRect& bottom = edges[i + 1];
        if (top.left() == bottom.left() && bottom.top() - top.top() >= 70 && bottom.top() - top.top() <= 90) {
            boxes.emplace_back(QPoint(top.left(), top.top()), QPoint(top.right(), bottom.top()));
            ++i;
        }
    }
    return boxes;
}

// A block's buttons, right-aligned along its bottom with 10-pixel gaps: the
// first (two characters), then the second ("另存为", three).
QPoint firstButton(const QRect& box)
{
    return QPoint(box.right() - 22, box.bottom() - 16);
}

QPoint secondButton(const QRect& box)
{
    return QPoint(box.right() - 62, box.bottom() - 16);
}

// Bytes that differ from one offset to the next.
QByteArray pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + seed) % 251);
    return data;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileTransferEndToEndTest : public EndToEndTest {
protected:
    // The single chat with a contact, found by the main window's search.
    static DesktopWindow openChat(const DesktopWindow& main, const QString& search, const QString& title)
    {
        EXPECT_TRUE(DesktopDriver::activate(main));
        settledGrab(main);
        EXPECT_TRUE(DesktopDriver::click(main, kSearchRow));
        EXPECT_TRUE(DesktopDriver::type(search));
        settledGrab(main);
        EXPECT_TRUE(DesktopDriver::key("Return"));
        const DesktopWindow chat = DesktopDriver::waitForWindow(
            title, [](const DesktopWindow&) { return true; }, kWaitMs);
        if (chat.valid())
            settledGrab(chat);
        return chat;
    }

    // The file button, its first entry ("发送离线文件", or with direct the
    // second, "发送在线文件") by keyboard, and the path typed into the file
    // dialog.
    static void sendFile(const DesktopWindow& chat, const QString& path, bool direct = false)
    {
        const QPoint button(kFileButtonX, chat.geometry.height() - kToolBarFromBottom);
        ASSERT_TRUE(DesktopDriver::raise(chat));
        const std::vector<unsigned long> shown = DesktopDriver::programWindows(chat);
        ASSERT_TRUE(DesktopDriver::click(chat, button));
        ASSERT_TRUE(DesktopDriver::waitForMoreWindows(chat, shown, kWaitMs)) << "no file menu";
        ASSERT_TRUE(DesktopDriver::key("Down"));
        if (direct) {
            ASSERT_TRUE(DesktopDriver::key("Down"));
        }
        ASSERT_TRUE(DesktopDriver::key("Return"));
        ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(path));
    }

    // The box of the file message that arrived last, once the receiver's
    // client has recorded the file of that name and painted its window anew
    // (before is its picture from before the file was sent): the view shows
    // its newest message at the bottom. An empty rectangle after the time-out.
    static QRect arrivedBox(const DesktopWindow& chat, const QImage& before, const QString& home,
                            const QString& name)
    {
        if (!poll([&] { return !fileRows(home, name).isEmpty(); }, 200, 240000))
            return QRect();
        DesktopDriver::raise(chat);
        waitForChange(chat, before);
        const std::vector<QRect> boxes = fileBoxes(settledGrab(chat));
        return boxes.empty() ? QRect() : boxes.back();
    }

    // 张伟 sends a new file of that name and content from his chat window
    // (toLina); the box of its message in 李娜's window (toZhang), an empty
    // rectangle when none came.
    QRect sendAndSee(const QString& name, const QByteArray& data)
    {
        const QString path = QString::fromStdString(m_files.file(name.toStdString()));
        writeFile(path, data);
        DesktopDriver::raise(m_toZhang);
        const QImage before = settledGrab(m_toZhang);
        if (!HasFatalFailure())
            sendFile(m_toLina, path);
        if (HasFatalFailure())
            return QRect();
        return arrivedBox(m_toZhang, before, m_linaHome, name);
    }

    // "finished|file_path" of the file rows of that name in the account's store.
    static QStringList fileRows(const QString& home, const QString& name)
    {
        return storedRows(home, "select finished, file_path from file where file_name = '" + name + "';");
    }
    // The row once its transfer reached state; empty after the time-out.
    static QString fileRowIn(const QString& home, const QString& name, int state, int timeoutMs)
    {
        QString found;
        poll(
            [&] {
                for (const QString& row : fileRows(home, name))
                    if (row.startsWith(QString::number(state) + "|"))
                        found = row;
                return !found.isEmpty();
            },
            200, timeoutMs);
        return found;
    }

    // Both signed in, each with the chat with the other open, side by side
    // (each raised before it is used).
    void openBothChats(Client& lina, Client& zhang)
    {
        m_linaHome = lina.home();
        DesktopWindow zhangMain;
        DesktopWindow linaMain;
        ASSERT_NO_FATAL_FAILURE(signInBoth(lina, zhang, zhangMain, &linaMain));
        m_toLina = openChat(zhangMain, "lina", QStringLiteral("李娜"));
        ASSERT_TRUE(m_toLina.valid()) << "no chat window for 张伟";
        m_toZhang = openChat(linaMain, "zhangwei", QStringLiteral("张伟"));
        ASSERT_TRUE(m_toZhang.valid()) << "no chat window for 李娜";
        ASSERT_TRUE(DesktopDriver::move(m_toLina, QPoint(0, 0)));
        ASSERT_TRUE(DesktopDriver::move(m_toZhang, QPoint(1280 - m_toZhang.geometry.width(), 0)));
    }

    ovtest::TempDir m_files;
    DesktopWindow m_toLina;
    DesktopWindow m_toZhang;
    QString m_linaHome;
};

TEST_F(FileTransferEndToEndTest, anOfflineFileArrivesWholeAndItsButtonsDoWhatTheySay)
{
    ovtest::TempDir tools;
    const QString toolFolder = QString::fromStdString(tools.path());
    ovtest::installArgLogScript(toolFolder, "xdg-open");
    Client lina(m_program);
    Client zhang(m_program);
    lina.putOnPath(toolFolder);
    ASSERT_NO_FATAL_FAILURE(openBothChats(lina, zhang));

    // "接收": the file arrives whole in the receive folder; "打开" hands it on.
    const QByteArray plan = pattern(5 * 1024 * 1024, 7);
    QRect box = sendAndSee("plan.bin", plan);
    ASSERT_FALSE(box.isNull()) << "no file block in 李娜's window";
    Client::keep(m_toLina, "files-sender");
    Client::keep(m_toZhang, "files-offered");
    ASSERT_TRUE(DesktopDriver::click(m_toZhang, firstButton(box)));
    const QString done = fileRowIn(m_linaHome, "plan.bin", 1, kWaitMs);
    ASSERT_FALSE(done.isEmpty()) << "the download did not complete";
    const QString received = done.section('|', 1);
    EXPECT_EQ(readFile(received), plan);
    settledGrab(m_toZhang);
    Client::keep(m_toZhang, "files-received");
    ASSERT_TRUE(DesktopDriver::click(m_toZhang, firstButton(box)));
    EXPECT_EQ(ovtest::waitForArgLog(toolFolder, "xdg-open", kWaitMs),
              QStringList{QUrl::fromLocalFile(received).toString()});

    // "另存为": the second file goes where 李娜 chooses.
    const QByteArray report = pattern(5 * 1024 * 1024, 11);
    box = sendAndSee("report.bin", report);
    ASSERT_FALSE(box.isNull()) << "no second file block";
    ASSERT_TRUE(DesktopDriver::click(m_toZhang, secondButton(box)));
    const DesktopWindow saveAs = DesktopDriver::waitForWindow(
        QStringLiteral("另存为"), [](const DesktopWindow&) { return true; }, kWaitMs);
    ASSERT_TRUE(saveAs.valid()) << "no save-as dialog";
    settledGrab(saveAs);
    Client::keep(saveAs, "files-save-as");
    const QString chosen = m_linaHome + "/chosen-report.bin";
    ASSERT_TRUE(DesktopDriver::key("ctrl+a"));
    ASSERT_TRUE(DesktopDriver::type(chosen));
    ASSERT_TRUE(DesktopDriver::key("Return"));
    EXPECT_FALSE(fileRowIn(m_linaHome, "chosen-report.bin", 1, kWaitMs).isEmpty());
    EXPECT_EQ(readFile(chosen), report);

    // "取消" while a larger file comes: it stops, and no file is left.
    box = sendAndSee("archive.bin", pattern(100 * 1024 * 1024, 13));
    ASSERT_FALSE(box.isNull()) << "no third file block; its rows: "
                               << fileRows(m_linaHome, "archive.bin").join(", ").toStdString();
    // "接收", then at once "取消" in its place: a second click on the same
    // button, far enough from the first not to make a double click.
    ASSERT_TRUE(DesktopDriver::click(m_toZhang, firstButton(box) - QPoint(6, 0)));
    ASSERT_TRUE(DesktopDriver::click(m_toZhang, firstButton(box) + QPoint(6, 0)));
    const QString stopped = fileRowIn(m_linaHome, "archive.bin", 23, kWaitMs);
    ASSERT_FALSE(stopped.isEmpty()) << fileRows(m_linaHome, "archive.bin").join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(stopped.section('|', 1)));
    settledGrab(m_toZhang);
    Client::keep(m_toZhang, "files-cancelled");
    EXPECT_TRUE(zhang.running());
    EXPECT_TRUE(lina.running());
}

// A direct file, sent from the file button's "发送在线文件" and taken with "接收":
// it arrives whole, and 张伟's block reads 已读 from then on, as an offline
// file's does once 李娜 has read it (its message is stored read).
TEST_F(FileTransferEndToEndTest, aDirectFileArrivesAndTheSendersBlockReadsRead)
{
    Client lina(m_program);
    Client zhang(m_program);
    ASSERT_NO_FATAL_FAILURE(openBothChats(lina, zhang));

    const QByteArray data = pattern(7 * 1024 * 1024, 5);
    const QString path = QString::fromStdString(m_files.file("direct.bin"));
    writeFile(path, data);
    ASSERT_NO_FATAL_FAILURE(sendFile(m_toLina, path, true));
    // 李娜's row of the offer: its name is 张伟's path.
    const QString offered =
        "select finished, file_path from file where file_name like '%direct.bin' and offline = 0;";
    ASSERT_TRUE(poll([&] { return !storedRows(m_linaHome, offered).isEmpty(); }, 200))
        << "the offer did not reach 李娜";
    DesktopDriver::raise(m_toZhang);
    const std::vector<QRect> boxes = fileBoxes(settledGrab(m_toZhang));
    ASSERT_FALSE(boxes.empty()) << "no file block in 李娜's window";
    Client::keep(m_toZhang, "files-direct-offered");
    ASSERT_TRUE(DesktopDriver::click(m_toZhang, firstButton(boxes.back())));
    QString done;
    ASSERT_TRUE(poll(
        [&] {
            for (const QString& row : storedRows(m_linaHome, offered))
                if (row.startsWith("1|"))
                    done = row;
            return !done.isEmpty();
        },
        200))
        << storedRows(m_linaHome, offered).join(", ").toStdString();
    EXPECT_EQ(readFile(done.section('|', 1)), data);
    // 张伟's message reads read, and his block shows it.
    EXPECT_TRUE(poll(
        [&] {
            return storedRows(zhang.home(), "select m.read from msg m join file f on m.text = f.id where "
                                            "m.type = 5 and f.file_path = '" +
                                                path + "';") == QStringList{"1"};
        },
        200));
    DesktopDriver::raise(m_toLina);
    settledGrab(m_toLina);
    Client::keep(m_toLina, "files-direct-read");
    EXPECT_TRUE(zhang.running());
    EXPECT_TRUE(lina.running());
}

} // namespace

} // namespace file_transfer_end_to_end_test
