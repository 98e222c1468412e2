// libcurl comes with its first use, not with the program.
#include "common/util/CurlLibrary.h"
#include "common/util/OHelperNetwork.h"

#include "testing/net/LoopbackAcceptor.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace curl_library_test {

namespace {

bool curlLoaded()
{
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Before main: what the program brought with it.
const bool g_loadedWithTheProgram = curlLoaded();

TEST(CurlLibraryTest, theFirstRequestLoadsLibcurlAndRequestsGoThroughIt)
{
    EXPECT_FALSE(g_loadedWithTheProgram);
    ovtest::LoopbackAcceptor open([](int) {});
    EXPECT_TRUE(OHelper::TestConnect("127.0.0.1", open.port()));
    EXPECT_TRUE(curlLoaded());
    const OHelper::CurlLibrary* curl = OHelper::LoadCurl();
    ASSERT_NE(nullptr, curl);
    EXPECT_EQ("", OHelper::CurlLoadError());
    EXPECT_EQ(curl, OHelper::LoadCurl());
    EXPECT_FALSE(OHelper::TestConnect("127.0.0.1", ovtest::unusedLoopbackPort()));
}

} // namespace

} // namespace curl_library_test
