// Window descriptions under arbitrary bytes, read from their file as every
// skinned window reads its own: a description parses or is refused, never a
// crash, whatever its nesting, values or pictures.

#include "client/framework/WndDescription.h"

#include <QGuiApplication>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The window icon a description names is loaded as a picture.
    static int argc = 1;
    static char name[] = "WndDescriptionFuzz";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process, as in the program, not destroyed at exit.
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    (void)offscreen;
    (void)app;
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.flush();
    WndDescription description;
    description.parse(file.fileName());
    return 0;
}
