/*
 * Builds a small emoticon catalogue on disk and starts RichCore from it, once per process: the
 * static folder and the file in it mark the work as done.
 */
#include "testing/chat/EmoticonSubset.h"

#include "richcore/rich/RichCore.h"
#include "testing/TempDir.h"

namespace ovtest {

std::string initEmoticonSubset()
{
    static TempDir folder;
    const std::string path = folder.file("emo.dat");
    // A second call finds the file and returns the same path without calling Init again.
    if (!fileExists(path)) {
        writeFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<face>\n"
                        "  <clasic size=\"3\">\n"
                        "    <em id=\"001\">微笑</em>\n"
                        "    <em id=\"005\">再见</em>\n"
                        "    <em id=\"016\">大笑</em>\n"
                        "  </clasic>\n"
                        "  <other size=\"1\">\n"
                        "    <em id=\"093\">地主妄想</em>\n"
                        "  </other>\n"
                        "</face>\n");
        RichCore::Init("OrvanTest", path);
    }
    return path;
}

} // namespace ovtest
