/*
 * Checks the file-type icons in two ways: the packed pictures themselves, and the choice among
 * them by file name. One loader fetches pictures from the resources for both parts, so the
 * parameterised cases compare what fileTypePixmap returns with the packed original. The same cases
 * pin the type number from fileTypeOf, which sees the name but not the folder flag.
 */
#include "client/framework/FileTypePixmap.h"
#include "testing/gui/Screenshots.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <iterator>

namespace file_type_pixmap_test {

namespace {

const char kIconFolder[] = ":/Res/FileTransfer/FileIcon/";

QImage packedIcon(const char* name)
{
    return QImage(QString::fromLatin1(kIconFolder) + QLatin1String(name));
}

TEST(FileTypePixmapTest, everyIconIsPackedAndLooksDifferent)
{
    const char* const icons[] = {"txt.png", "doc.png", "xls.png",   "ppt.png",   "zip.png",
                                 "img.png", "pdf.png", "media.png", "other.png", "files.png"};
    QSet<QByteArray> seen;
    for (const char* icon : icons) {
        const QImage image = packedIcon(icon);
        ASSERT_FALSE(image.isNull()) << icon;
        // The array copies the pixel bytes, so the set stays valid after the image is gone.
        const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
        EXPECT_FALSE(seen.contains(bits)) << icon << " looks like another icon";
        seen.insert(bits);
    }
    // Side by side on a list's white, for review.
    QImage sheet(int(std::size(icons)) * 40 + 8, 44, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so it needs filling before the icons are drawn over
    // it.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (size_t i = 0; i < std::size(icons); ++i)
        painter.drawImage(int(8 + i * 40), 4, packedIcon(icons[i]));
    painter.end();
    EXPECT_FALSE(ovtest::saveScreenshot(sheet, "file-type-icons").isEmpty());
}

struct TypeCase {
    const char* name;
    const char* fileName;
    bool isFolder;
    int type;
    const char* icon;
};

class FileTypeCaseTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FileTypeCaseTest, judgesByTheLastExtensionAsWritten)
{
    const TypeCase& c = GetParam();
    const QString fileName = QString::fromUtf8(c.fileName);
    EXPECT_EQ(c.type, fileTypeOf(fileName));
    const QImage expected = packedIcon(c.icon);
    ASSERT_FALSE(expected.isNull());
    // QImage equality also depends on the pixel format, and a pixmap may hold a different one from
    // the decoded file, so both sides are converted first.
    EXPECT_EQ(expected.convertToFormat(QImage::Format_ARGB32),
              fileTypePixmap(fileName, c.isFolder).toImage().convertToFormat(QImage::Format_ARGB32));
}

// The text after the last dot decides, or the whole name if it has no dot: "a.b.txt" gives type 1
// and plain "pdf" gives type 7. Case counts, so "X.PDF" falls to type 0. In the dotted path that
// text is "2/notes", which matches nothing. The folder still has type 2 by its name but gets the
// folder icon.
INSTANTIATE_TEST_SUITE_P(
    FileTypePixmapTest, FileTypeCaseTest,
    ::testing::Values(TypeCase{"upperCaseExtension", "X.PDF", false, 0, "other.png"},
                      TypeCase{"twoExtensions", "a.b.txt", false, 1, "txt.png"},
                      TypeCase{"noDot", "README", false, 0, "other.png"},
                      TypeCase{"wholeNameIsAnExtension", "pdf", false, 7, "pdf.png"},
                      TypeCase{"folderWhateverItsName", "报告.docx", true, 2, "files.png"},
                      TypeCase{"docx", "周报.docx", false, 2, "doc.png"},
                      TypeCase{"xls", "a.xls", false, 3, "xls.png"},
                      TypeCase{"ppt", "a.ppt", false, 4, "ppt.png"},
                      TypeCase{"rar", "a.rar", false, 5, "zip.png"},
                      TypeCase{"jpeg", "photo.jpeg", false, 6, "img.png"},
                      TypeCase{"rmvb", "movie.rmvb", false, 8, "media.png"},
                      TypeCase{"trailingDot", "name.", false, 0, "other.png"},
                      TypeCase{"pathWithDottedFolder", "/home/u/v1.2/notes", false, 0, "other.png"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace file_type_pixmap_test
