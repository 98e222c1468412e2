/*
 * Loads libcurl at run time and hands out a table of its functions. LoadCurl and CurlLoadError
 * share one static result, so whichever is called first does the loading, and the outcome, good or
 * bad, stays fixed for the process. A library name set after that has no effect.
 */
#include "common/util/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace OHelper {
namespace {

std::mutex g_fileMutex;

std::string& libraryFile()
{
    static std::string file = "libcurl.so.4";
    return file;
}

struct Loaded {
    CurlLibrary functions;
    bool ok = false;
    std::string error;
};

Loaded load()
{
    Loaded loaded;
    std::string file;
    {
        std::lock_guard<std::mutex> lock(g_fileMutex);
        file = libraryFile();
    }
    // RTLD_NOW resolves the library's symbols here, so an unusable library fails now with a reason
    // and not during a later call.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        loaded.error = "libcurl cannot be loaded: " + std::string(reason ? reason : file);
        return loaded;
    }
    CurlLibrary& f = loaded.functions;
// Each listed name is looked up, but the first missing one supplies the message, since the text is
// set only while empty. easy_init is sought as curl_easy_init.
#define OHELPER_CURL_RESOLVE(name)                                                                           \
    if (!(f.name = reinterpret_cast<decltype(f.name)>(dlsym(handle, "curl_" #name))) &&                      \
        loaded.error.empty())                                                                                \
        loaded.error = "libcurl cannot be used: " + file + " has no curl_" #name;
    OHELPER_CURL_FUNCTIONS(OHELPER_CURL_RESOLVE)
#undef OHELPER_CURL_RESOLVE
    if (!loaded.error.empty())
        return loaded;
    // Once before any other call, so that no later one initialises it behind
    // another thread's back; kept for the life of the process.
    if (f.global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        loaded.error = "libcurl cannot be used: its initialisation failed";
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

const Loaded& loadedOnce()
{
    // Concurrent first callers wait here for one load, as the language initialises a local static
    // once.
    static const Loaded loaded = load();
    return loaded;
}

} // namespace

const CurlLibrary* LoadCurl()
{
    const Loaded& loaded = loadedOnce();
    return loaded.ok ? &loaded.functions : nullptr;
}

std::string CurlLoadError()
{
    return loadedOnce().error;
}

void SetCurlLibraryFile(const std::string& file)
{
    std::lock_guard<std::mutex> lock(g_fileMutex);
    libraryFile() = file;
}

} // namespace OHelper
