// Every text of a program's own sources that goes through tr and is not
// written in Chinese already has its Chinese text in the catalogue that the
// program loads. Qt's lupdate lists the texts with the class context of each
// call, as the program asks for them; each is looked up in the compiled
// catalogue. The texts without one are listed.
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/gui/ProgramFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace translation_catalogue_test {

namespace {

struct TrText {
    QString context;
    QString source;
    QString comment;
};

struct CatalogueCase {
    const char* name;
    // The program's sources, under the source folder; their tests/ folders
    // are left out.
    const char* sources;
    // The compiled catalogue, under the build folder.
    const char* catalogue;
    // One text that the sources are known to translate.
    const char* knownContext;
    const char* knownSource;
};

QString sourceFolder()
{
    return QString::fromLocal8Bit(qgetenv("ORVAN_TEST_SOURCE_DIR"));
}

// The tr texts of the sources under folder, as lupdate lists them.
std::vector<TrText> trTexts(const QString& folder, std::string* error)
{
    ovtest::TempDir work;
    const QString list = QString::fromStdString(work.file("sources.lst"));
    const QString ts = QString::fromStdString(work.file("texts.ts"));
    QFile listFile(list);
    if (!listFile.open(QIODevice::WriteOnly)) {
        *error = "cannot write the list of sources";
        return {};
    }
    QDirIterator files(folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.contains("/tests/"))
            listFile.write(QFile::encodeName(path) + '\n');
    }
    listFile.close();

    QProcess lupdate;
    lupdate.start(QStringLiteral(ORVAN_LUPDATE),
                  {"-silent", "-locations", "none", "-no-obsolete", "@" + list, "-ts", ts});
    if (!lupdate.waitForFinished(ovtest::scaled(120000)) || lupdate.exitCode() != 0) {
        *error = "lupdate failed: " + lupdate.readAllStandardError().toStdString();
        return {};
    }
    QFile file(ts);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "lupdate wrote no catalogue";
        return {};
    }
    std::vector<TrText> texts;
    QXmlStreamReader xml(&file);
    QString context;
    TrText text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("message"))
            texts.push_back(text);
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            text = TrText{context, {}, {}};
        else if (xml.name() == QLatin1String("source"))
            text.source = xml.readElementText();
        else if (xml.name() == QLatin1String("comment"))
            text.comment = xml.readElementText();
    }
    if (xml.hasError())
        *error = "unreadable lupdate output: " + xml.errorString().toStdString();
    return texts;
}

// A text that a Chinese window would show in another language: Latin letters
// and no Chinese character (texts already in Chinese are their own Chinese
// text; blanks and signs need none).
bool wantsChinese(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return text.contains(latin) && !text.contains(han);
}

class TranslationCatalogueTest : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(TranslationCatalogueTest, everyTrTextNotInChineseHasItsChineseText)
{
    const CatalogueCase& c = GetParam();
    QTranslator catalogue;
    const QString qm = ovtest::buildFolder() + "/" + c.catalogue;
    ASSERT_TRUE(catalogue.load(qm)) << qm.toStdString();
    std::string error;
    const std::vector<TrText> texts = trTexts(sourceFolder() + "/" + c.sources, &error);
    ASSERT_TRUE(error.empty()) << error;

    bool knownFound = false;
    std::string missing;
    for (const TrText& text : texts) {
        knownFound = knownFound || (text.context == c.knownContext && text.source == c.knownSource);
        if (!wantsChinese(text.source))
            continue;
        const QByteArray context = text.context.toUtf8();
        const QByteArray source = text.source.toUtf8();
        const QByteArray comment = text.comment.toUtf8();
        const QString chinese = catalogue.translate(context.constData(), source.constData(),
                                                    comment.isEmpty() ? nullptr : comment.constData());
        if (chinese.isEmpty())
            missing += "\n  " + text.context.toStdString() + ": \"" + text.source.toStdString() + "\"";
    }
    EXPECT_TRUE(knownFound) << "lupdate did not list " << c.knownContext << ": \"" << c.knownSource << "\"";
    EXPECT_TRUE(missing.empty()) << "tr texts without a Chinese text in " << c.catalogue << ":" << missing;
}

INSTANTIATE_TEST_SUITE_P(Programs, TranslationCatalogueTest,
                         ::testing::Values(CatalogueCase{"client", "client", "bin/translation/LogIn_zh_CN.qm",
                                                         "QObject", "select file"},
                                           CatalogueCase{
                                               "migrate", "migrate",
                                               "migrate/resources/OrvanMigrate/OrvanMigrate_zh_CN.qm",
                                               "QObject", "WindowTitle"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace translation_catalogue_test
