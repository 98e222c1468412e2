// Renders the pictures of the resource packs from the picture table, each at
// 1x and 2x (animations at 1x, as GIF), into the output folder under their
// resource paths.
#include "GifWriter.h"
#include "PictureRenderer.h"
#include "PictureTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// Qt's own messages pass, but for the offscreen platform's note on a missing
// XDG_RUNTIME_DIR, which says nothing about the pictures.
void messageHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (!message.startsWith("QStandardPaths: XDG_RUNTIME_DIR"))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int failWith(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(messageHandler);
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return failWith("usage: orvan-render-pictures <table> <svg folder> <output folder>");

    QFile tableFile(arguments[1]);
    if (!tableFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return failWith("cannot read " + arguments[1]);
    QTextStream in(&tableFile);
    in.setCodec("UTF-8");
    PictureTable table;
    if (!table.read(in))
        return failWith(arguments[1] + ": " + table.error());

    PictureRenderer renderer(table, arguments[2]);
    const QDir output(arguments[3]);
    for (const PictureRow& row : table.rows()) {
        if (row.animated()) {
            const QVector<QImage> frames = renderer.renderFrames(row);
            const QByteArray gif = GifWriter::write(frames, row.options.value("delay", "100").toInt());
            if (gif.isEmpty())
                return failWith(QString("%1:%2: %3").arg(arguments[1]).arg(row.line).arg(renderer.error()));
            QFile file(output.filePath(row.path));
            if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly) ||
                file.write(gif) != gif.size())
                return failWith("cannot write " + file.fileName());
            continue;
        }
        for (int scale = 1; scale <= (row.doubleSize ? 2 : 1); ++scale) {
            const QImage image = renderer.render(row, scale);
            if (image.isNull())
                return failWith(QString("%1:%2: %3").arg(arguments[1]).arg(row.line).arg(renderer.error()));
            const QString file = output.filePath(row.pathAt(scale));
            if (!QDir().mkpath(QFileInfo(file).path()) || !image.save(file, "PNG"))
                return failWith("cannot write " + file);
        }
    }
    return 0;
}
