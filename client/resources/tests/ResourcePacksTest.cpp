// The packs as the build leaves them in bin/Resource, mounted by the test main,
// and the login window's tree.
#include "client/framework/BaseWnd.h"
#include "client/framework/Skin.h"
#include "client/framework/UiLoader.h"
#include "client/framework/WndDescription.h"
#include "client/resources/render/PictureTable.h"
#include "testing/FreshProcess.h"
#include "testing/TestSelection.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// The login window's tree that the program carries, beside the packs (its
// resource functions are global).
static const bool kLogInTree = ovtest::isSelectedFile(__FILE__) && [] {
    // The && skips the lambda when this file is not selected, so the tree is registered during
    // static initialisation and only for a run that includes these tests. The bool exists just to
    // carry that side effect.
    Q_INIT_RESOURCE(LogIn);
    return true;
}();

namespace resource_packs_test {

namespace {

// Without the variable the path is relative to the working directory, so the tests that read
// source files then have to be started from the source root.
QString sourceFile(const QString& path)
{
    const char* source = std::getenv("ORVAN_TEST_SOURCE_DIR");
    return QString(source ? source : ".") + "/client/resources/" + path;
}

// A file that cannot be opened and an empty file both give an empty array. A comparison of two
// results therefore needs a check that one of them has content, or two missing files would pass as
// equal.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text resources: descriptions, forms and style sheets, in the packs and
// in the login window's tree.
QStringList textResources()
{
    QStringList paths;
    // A root that is not mounted adds no paths and raises no error. The tests that loop over this
    // list therefore end with a minimum count, without which they would pass on an empty list.
    for (const char* root : {":/wnd", ":/ui", ":/qss", ":/LogIn"}) {
        QDirIterator it(root, {"*.xml", "*.ui", "*.qss"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }
    return paths;
}

TEST(ResourcePacksTest, quickRepliesAreShippedByteForByte)
{
    // The size adds up as 23 bytes for the first three lines, 40 for the first phrase line (12
    // characters of 3 bytes, "v=" and the line end), 5 for "[2]" with its line end and 40 for the
    // second phrase line: 108. A pack step that changed the line ends or the encoding would alter
    // it.
    const QByteArray expected =
        QByteArray("[selected]\r\nid=1\r\n[1]\r\n") +
        QString("v=开会中，一会再和您联系。\r\n[2]\r\nv=我不在公司，回来联系您。\r\n").toUtf8();
    const QByteArray reply = readAll(":/misc/reply.ini");
    EXPECT_EQ(108, reply.size());
    EXPECT_EQ(expected, reply);
}

TEST(ResourcePacksTest, emoticonTableIsPackedAsItIs)
{
    const QByteArray packed = readAll(":/Res/FaceMgr/face.xml");
    // Checked first because an absent source file also reads as empty and would equal an absent
    // packed one.
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_EQ(readAll(sourceFile("Res/FaceMgr/face.xml")), packed);
}

TEST(ResourcePacksTest, everyEmoticonHasItsPictureAtBothScales)
{
    QXmlStreamReader table(readAll(":/Res/FaceMgr/face.xml"));
    QStringList ids;
    while (!table.atEnd()) {
        if (table.readNext() == QXmlStreamReader::StartElement && table.name() == QLatin1String("em"))
            ids << table.attributes().value("id").toString();
    }
    // The exact count together with the lookup of each id below means the table has the ids 001 to
    // 124 once each, with no duplicate or stray entry among them.
    ASSERT_EQ(124, ids.size());
    for (int n = 1; n <= 124; ++n) {
        const QString id = QString("%1").arg(n, 3, 10, QChar('0'));
        EXPECT_TRUE(ids.contains(id)) << id.toStdString();
        // QImage's size is in raw pixels, also for the @2x file. So n = 92 gives id "092" with
        // pictures of 24 and 48 pixels, and n = 93 gives "093" with 40 and 80.
        const int side = n <= 92 ? 24 : 40; // the classic set, then the other set
        EXPECT_EQ(QSize(side, side), QImage(":/Res/FaceMgr/em/" + id + ".png").size()) << id.toStdString();
        EXPECT_EQ(QSize(2 * side, 2 * side), QImage(":/Res/FaceMgr/em/" + id + "@2x.png").size())
            << id.toStdString();
    }
}

TEST(ResourcePacksTest, everyPictureOfTheTableIsPackedAtItsSize)
{
    QFile file(sourceFile("pictures.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    // In Qt 5 a text stream otherwise decodes by the locale, and the result would depend on the
    // machine that runs the test.
    in.setCodec("UTF-8");
    PictureTable table;
    ASSERT_TRUE(table.read(in)) << table.error().toStdString();
    for (const PictureRow& row : table.rows()) {
        const std::string path = row.path.toStdString();
        EXPECT_EQ(row.size, QImage(":/" + row.path).size()) << path;
        // An image that fails to load has the size 0x0, so a row without a double size passes only
        // if no loadable @2x picture is packed. A 16x16 row with one expects 32x32.
        const QSize twice = row.doubleSize ? row.size * 2 : QSize(0, 0); // none
        EXPECT_EQ(twice, QImage(":/" + row.pathAt(2)).size()) << path;
    }
}

TEST(ResourcePacksTest, qtsChineseTextsAreLoadable)
{
    QTranslator translator;
    // The translator is asked directly and never installed on the application, so other tests keep
    // their untranslated texts.
    ASSERT_TRUE(translator.load(":/qm/qt_zh_CN.qm"));
    EXPECT_EQ(QString("确定(&O)"), translator.translate("QErrorMessage", "&OK"));
}

TEST(ResourcePacksTest, everyDescriptionParsesAndEveryFormIsAnUiFile)
{
    int descriptions = 0;
    for (const QString& path : textResources()) {
        if (path.endsWith(".xml")) {
            WndDescription description;
            EXPECT_TRUE(description.parse(path)) << path.toStdString();
            ++descriptions;
        } else if (path.endsWith(".ui")) {
            QXmlStreamReader form(readAll(path));
            ASSERT_TRUE(form.readNextStartElement()) << path.toStdString();
            EXPECT_EQ(QLatin1String("ui"), form.name()) << path.toStdString();
            // The root element alone proves little: reading on to the end brings out XML errors
            // further down the form.
            while (!form.atEnd())
                form.readNext();
            EXPECT_FALSE(form.hasError()) << path.toStdString() << ": " << form.errorString().toStdString();
        }
    }
    EXPECT_GE(descriptions, 2);
}

// Loader errors fail the test through the test main's message handler.
TEST(ResourcePacksTest, everyFormLoadsAndEveryDescriptionBuildsItsWindow)
{
    // Before the skin: the windows take their descriptions' margins alone.
    if (!ovtest::inFreshProcess())
        return;
    int forms = 0;
    for (const QString& path : textResources()) {
        if (path.endsWith(".ui")) {
            std::unique_ptr<QWidget> form(loadUiWidget(path));
            EXPECT_NE(nullptr, form) << path.toStdString();
            ++forms;
        } else if (path.endsWith(".xml")) {
            // Parsed separately from the window, so that the expected form and margins do not come
            // from the object under test.
            WndDescription description;
            ASSERT_TRUE(description.parse(path)) << path.toStdString();
            BaseWnd wnd;
            wnd.loadDescription(path, false);
            EXPECT_EQ(description.layoutForm().isEmpty(), wnd.form() == nullptr) << path.toStdString();
            EXPECT_EQ(description.layoutMargins(), wnd.contentsMargins()) << path.toStdString();
        }
    }
    EXPECT_GE(forms, 2);
}

// The title line (icon and title, baseline 28 below the shadow): nothing that
// a window's form shows may reach into it.
TEST(ResourcePacksTest, everyFormStartsBelowTheTitleLine)
{
    // The message box's form carries its own title line; the emoticon and
    // quick-phrase panels and the search scope drop-down have none.
    const QStringList ownTitleLine = {":/wnd/messagebox.xml", ":/wnd/facemgr.xml",
                                      ":/wnd/ChatPhraseSetting.xml", ":/wnd/searchScopeWnd.xml"};
    // The skin is set up before the first window is built, so the descriptions load with it in
    // place. The test above wants the opposite order.
    ASSERT_TRUE(Skin::instance(true)->init());
    int checked = 0;
    for (const QString& path : textResources()) {
        if (!path.endsWith(".xml") || !path.startsWith(":/wnd") || ownTitleLine.contains(path))
            continue;
        BaseWnd wnd;
        wnd.loadDescription(path, false);
        // A form laid over the whole window, or one whose window hides the
        // title, draws its own top.
        if (!wnd.form() || wnd.contentsMargins().top() == 0 || !wnd.description().titleShown())
            continue;
        wnd.adjustSize();
        wnd.show();
        // No event loop runs here, so pending layout requests are delivered by hand; before that
        // the children may not have their final positions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // With a shadow of 8 at the top, for example, no visible leaf may start above y = 36.
        const int titleBottom = wnd.description().shadow().top() + 28;
        for (QWidget* child : wnd.form()->findChildren<QWidget*>()) {
            // Only leaves count, since a container may begin under the title line and still show
            // nothing there itself.
            const bool leaf = child->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
            if (!leaf || !child->isVisibleTo(&wnd) || child->width() == 0 || child->height() == 0)
                continue;
            EXPECT_GE(child->mapTo(&wnd, QPoint()).y(), titleBottom)
                << path.toStdString() << ": " << child->objectName().toStdString();
        }
        ++checked;
    }
    // Guards against a pass in which the filters above skipped nearly all windows.
    EXPECT_GE(checked, 3);
}

TEST(ResourcePacksTest, everyResourcePathThatTheTextsNameResolves)
{
    static const QRegularExpression reference(":/[A-Za-z0-9_@./-]+\\.[A-Za-z0-9]+");
    int references = 0;
    for (const QString& path : textResources()) {
        const QString text = QString::fromUtf8(readAll(path));
        for (auto it = reference.globalMatch(text); it.hasNext();) {
            const QString named = it.next().captured();
            EXPECT_TRUE(QFile::exists(named)) << path.toStdString() << " names " << named.toStdString();
            ++references;
        }
    }
    EXPECT_GT(references, 50);
}

} // namespace

} // namespace resource_packs_test
