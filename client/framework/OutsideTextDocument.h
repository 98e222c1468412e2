#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QTextDocument>

class QTextEdit;

// The document of every view and input that shows HTML built from other
// people's input: chat views, history, bulletins, work browsers, the inputs
// that take pasted HTML. Qt's own loader opens whatever file or device a name
// says (/dev/zero ends the process, /dev/stdin blocks it); this one serves
// the program's resources (":/") and regular files in the account's picture
// folders, decoded with the caps of readPictureFile, and nothing else: other
// paths, "file:" in any letter case, devices, links out of the folders,
// "http:" and "data:" give an empty picture. Large pictures are decoded on a pool
// thread; the document is laid out again when they arrive.
class OutsideTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit OutsideTextDocument(QObject* parent = nullptr);
    ~OutsideTextDocument() override;

    // A new document of this class becomes the edit's, owned by it.
    static OutsideTextDocument* install(QTextEdit* edit);

    // The box that pictures are scaled into (1024 x 1024 unless set).
    void setPictureBox(const QSize& box);
    // The picture file becomes the resource of that name, scaled into the
    // box: read at once when it is small, else on a pool thread (a blank
    // picture of its size stands in, and the document is laid out again when
    // it comes). Returns what is shown now; null when the file is no picture
    // or over the caps (the resource is then an empty picture). The caller
    // vouches for the path.
    QImage addPicture(const QUrl& name, const QString& path);
    // What a name that is not served stands for: a transparent pixel. Never
    // null, or Qt's picture handler would read the file of the name itself.
    static QImage noPicture();
    // True when the document holds a picture of that name: added, or served.
    bool holdsPicture(const QUrl& name);

    // The folders whose pictures are served: the signed-in account's picture,
    // cut-picture and cache folders and the shared picture folder.
    static QStringList pictureFolders();
    // The local path a name stands for when it may be served: a resource
    // (":/...", "qrc:") or a regular file inside one of the folders; empty
    // otherwise.
    static QString servedPath(const QUrl& name, const QStringList& folders);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void keep(const QUrl& name, const QImage& image);

    QSize m_pictureBox{1024, 1024};
    // Pictures on their way: a blank picture of their size meanwhile.
    QHash<QUrl, QImage> m_pending;
};
