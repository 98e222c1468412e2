#pragma once

#include <curl/curl.h>

#include <string>

// libcurl, loaded at the first HTTP use instead of with the program: with its
// two dozen libraries (TLS, Kerberos, LDAP, SSH, IDN, ...) it would slow every
// start. Its functions are typed as libcurl's own header declares them, so the
// compiler checks each call.
namespace OHelper {

#define OHELPER_CURL_FUNCTIONS(F)                                                                            \
    F(global_init)                                                                                           \
    F(global_cleanup)                                                                                        \
    F(free)                                                                                                  \
    F(easy_init)                                                                                             \
    F(easy_cleanup)                                                                                          \
    F(easy_setopt)                                                                                           \
    F(easy_getinfo)                                                                                          \
    F(easy_perform)                                                                                          \
    F(url)                                                                                                   \
    F(url_cleanup)                                                                                           \
    F(url_set)                                                                                               \
    F(url_get)                                                                                               \
    F(multi_init)                                                                                            \
    F(multi_cleanup)                                                                                         \
    F(multi_add_handle)                                                                                      \
    F(multi_remove_handle)                                                                                   \
    F(multi_perform)                                                                                         \
    F(multi_info_read)                                                                                       \
    F(multi_poll)                                                                                            \
    F(multi_wakeup)                                                                                          \
    F(mime_init)                                                                                             \
    F(mime_free)                                                                                             \
    F(mime_addpart)                                                                                          \
    F(mime_name)                                                                                             \
    F(mime_filename)                                                                                         \
    F(mime_data_cb)

// curl_<name> as the member <name>: lib->easy_init() calls curl_easy_init.
struct CurlLibrary {
#define OHELPER_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    OHELPER_CURL_FUNCTIONS(OHELPER_CURL_POINTER)
#undef OHELPER_CURL_POINTER
};

// The process's libcurl ("libcurl.so.4" on the library search path), loaded
// and initialised (curl_global_init with all features, kept until the process
// ends) by the first call, on any thread; never unloaded. Null when it cannot
// be loaded or lacks a function: CurlLoadError then says why.
const CurlLibrary* LoadCurl();
// Why LoadCurl gives null (loading first when it was not tried); empty when
// libcurl is loaded.
std::string CurlLoadError();
// For tests, before the first LoadCurl: the file name libcurl is loaded under.
void SetCurlLibraryFile(const std::string& file);

} // namespace OHelper
