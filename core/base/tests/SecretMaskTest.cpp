/*
 * Runs MaskSecrets over a table of texts and compares the whole result, so text that must stay as
 * it is gets checked along with the masked values. The table covers plain JSON, JSON escaped
 * inside a JSON string, query strings, and keys that merely resemble a secret one. Two generated
 * cases repeat a short secret over a million times to put the function under load.
 */
#include "core/base/SecretMask.h"

#include <gtest/gtest.h>

#include <string>

namespace secret_mask_test {

namespace {

struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};

// As many secrets as a received text can hold: masked in one pass.
std::string many(const std::string& piece)
{
    std::string out;
    // The bound is 10,485,760 / 8 = 1,310,720 copies. The piece "token=x&" is 8 bytes long, so its
    // text comes to exactly 10 MiB; the 12-byte JSON piece gives 15 MiB.
    for (size_t i = 0; i < (10u << 20) / 8; ++i)
        out += piece;
    return out;
}

class SecretMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretMaskTest, masksSecretValuesOnly)
{
    EXPECT_EQ(MaskSecrets(GetParam().text), GetParam().masked);
}

// The last argument turns the name field into the test's suffix, so names must be unique and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    SecretMaskTest, SecretMaskTest,
    ::testing::Values(
        MaskCase{"passwordDigest", R"({"mobile":"138","passwd":"e10adc39"})",
                 R"({"mobile":"138","passwd":"***"})"},
        MaskCase{"nestedPassportToken", R"({"passport":{"uid":5,"token":"t0k","expires":9}})",
                 R"({"passport":{"uid":5,"token":"***","expires":9}})"},
        MaskCase{"numericSmsCode", "{\n  \"validcode\" : 123456,\n  \"x\" : 1\n}",
                 "{\n  \"validcode\" : ***,\n  \"x\" : 1\n}"},
        MaskCase{"anyLetterCaseAndSuffix", R"({"Password":"a","access_token":"b","editPwd":"c"})",
                 R"({"Password":"***","access_token":"***","editPwd":"***"})"},
        MaskCase{"escapedJsonInsideString", R"({"rawdata":"{\"token\":\"abc\",\"n\":1}"})",
                 R"({"rawdata":"{\"token\":\"***\",\"n\":1}"})"},
        MaskCase{"escapedQuoteInValue", R"({"password":"a\"b","k":2})", R"({"password":"***","k":2})"},
        MaskCase{"queryString", "http://h/p?uid=1&token=abc&x=2", "http://h/p?uid=1&token=***&x=2"},
        MaskCase{"keyNameAsValueKept", R"({"type":"token","tokens":"x"})",
                 R"({"type":"token","tokens":"x"})"},
        MaskCase{"nothingSecret", R"({"result":{"code":0,"msg":"ok"}})",
                 R"({"result":{"code":0,"msg":"ok"}})"},
        MaskCase{"unterminatedValue", R"({"token":"abc)", R"({"token":"***)"}, MaskCase{"empty", "", ""},
        MaskCase{"manyQuerySecrets", many("token=x&"), many("token=***&")},
        MaskCase{"manyJsonSecrets", many(R"({"pwd":"x"},)"), many(R"({"pwd":"***"},)")}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace secret_mask_test
