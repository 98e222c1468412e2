#include "client/framework/WebViews.h"

#include "client/framework/ShellFunctions.h"
#include "client/web/IWebLibrary.h"

#include <QCoreApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QTimer>
#include <QUrl>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <string>
#include <vector>

// Qt GUI's own setter of the context all OpenGL contexts share (exported,
// not in its public headers); starting with Qt::AA_ShareOpenGLContexts is
// the public way, at the cost of making the context at every start.
void qt_gl_set_global_share_context(QOpenGLContext* context);
static_assert(QT_VERSION >= QT_VERSION_CHECK(5, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 0, 0),
              "qt_gl_set_global_share_context is the private setter of Qt GUI 5.4 to 5.15: "
              "check that this Qt still exports it with this signature");

namespace {

std::string& webLibraryFile()
{
    static std::string file = "libOrvanWeb.so";
    return file;
}

// Qt WebEngine draws through a context shared with the program's; it must
// exist before the engine is loaded. Kept for the life of the program, like
// the one Qt makes. A context that cannot be made leaves the engine drawing
// without the GPU.
void shareOpenGlContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext();
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

// Where the program's dlopen would find the library: the first folder of its
// search path (the environment's, then the program's run path with its own
// folder first, then the system's) that holds the file; empty when none does.
std::string findWebLibrary()
{
    void* program = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return std::string();
    std::vector<Dl_serinfo> buffer(size.dls_size / sizeof(Dl_serinfo) + 1);
    Dl_serinfo* paths = buffer.data();
    *paths = size;
    if (dlinfo(program, RTLD_DI_SERINFO, paths) != 0)
        return std::string();
    for (unsigned i = 0; i < paths->dls_cnt; ++i) {
        const std::string path = std::string(paths->dls_serpath[i].dls_name) + "/" + webLibraryFile();
        if (::access(path.c_str(), R_OK) == 0)
            return path;
    }
    return std::string();
}

// Looked for before anything is changed for the engine; never unloaded.
IWebLibrary* loadWebLibrary()
{
    const std::string path = findWebLibrary();
    if (path.empty()) {
        qWarning("The web pages cannot be shown: %s is missing", webLibraryFile().c_str());
        return nullptr;
    }
    // The engine draws into an OpenGL child widget, which only windows made
    // from now on can hold; those made before stay raster.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    shareOpenGlContexts();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning("The web pages cannot be shown: %s", dlerror());
        return nullptr;
    }
    const auto entry = reinterpret_cast<WebLibraryEntry>(dlsym(handle, kWebLibraryEntry));
    IWebLibrary* library = entry ? entry(kWebLibraryVersion) : nullptr;
    if (!library)
        qWarning("The web pages cannot be shown: %s is of another version", path.c_str());
    return library;
}

IWebLibrary* webLibrary()
{
    static IWebLibrary* const library = loadWebLibrary();
    return library;
}

// Once the last view is gone the engine frees what its pages held, a moment
// later; the allocator then gives that back to the system (some twenty
// megabytes after an organisation page) instead of keeping it for the rest
// of the run. The engine itself stays: it cannot be unloaded.
constexpr int kFreedAfterMs = 2000;
int g_views = 0;

IWebView* watched(IWebView* view)
{
    if (!view)
        return nullptr;
    ++g_views;
    QObject::connect(view->widget(), &QObject::destroyed, [] {
        if (--g_views == 0)
            QTimer::singleShot(kFreedAfterMs, [] {
                if (g_views == 0)
                    malloc_trim(0);
            });
    });
    return view;
}

} // namespace

void setWebLibraryFile(const std::string& file)
{
    webLibraryFile() = file;
}

void startWithRasterWindows()
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}

IWebView* makeOrgWebView(QWidget* parent, const QUrl& home)
{
    IWebLibrary* library = webLibrary();
    return library
               ? watched(library->orgView(parent, home, [](const QUrl& url) { openLink(url.toString()); }))
               : nullptr;
}

IWebView* makeLogWebView(QWidget* parent)
{
    IWebLibrary* library = webLibrary();
    return library ? watched(library->logView(parent)) : nullptr;
}

bool setWebPageProxy(const WebPageProxy& proxy)
{
    IWebLibrary* library = webLibrary();
    if (library)
        library->setPageProxy(proxy);
    return library != nullptr;
}

QWidget* makeWebViewNotice(QWidget* parent)
{
    auto* notice = new QLabel(parent);
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setText(QCoreApplication::translate("WebViews", "网页组件无法加载，请重新安装Orvan。"));
    return notice;
}
