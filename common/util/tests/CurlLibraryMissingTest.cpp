// Without libcurl the utility library's probes fail, and say why.
#include "common/util/CurlLibrary.h"
#include "common/util/OHelperNetwork.h"

#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

namespace curl_library_missing_test {

namespace {

// Nothing in this test's process loads libcurl before it.
TEST(CurlLibraryMissingTest, probesFailAndTheReasonNamesTheLibrary)
{
    OHelper::SetCurlLibraryFile("libcurl-missing.so.4");
    ovtest::LoopbackAcceptor open([](int) {});
    EXPECT_FALSE(OHelper::TestConnect("127.0.0.1", open.port()));
    EXPECT_EQ(nullptr, OHelper::LoadCurl());
    const std::string error = OHelper::CurlLoadError();
    EXPECT_NE(std::string::npos, error.find("libcurl cannot be loaded")) << error;
    EXPECT_NE(std::string::npos, error.find("libcurl-missing.so.4")) << error;
}

} // namespace

} // namespace curl_library_missing_test
