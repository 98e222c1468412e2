/*
 * Runs a table of texts through the four checks of InputChecker and compares each verdict with the
 * expected one. A row picks its check through an enum, the single test body switches on it to call
 * the matching method, and the row's name becomes part of the test's name. Accepted and refused
 * texts that differ little sit close together in the table, so a changed pattern shows up as named
 * failures.
 */
#include "client/framework/InputChecker.h"

#include <QString>

#include <gtest/gtest.h>

namespace input_checker_test {

namespace {

// Lets a table row choose the method to call. A new value needs its own case in the switch below,
// or the verdict stays false.
enum class Check { Name, Phone, Email, Password };

struct CheckCase {
    const char* name;
    Check check;
    const char* text; // UTF-8
    bool valid;
};

class InputCheckerTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(InputCheckerTest, acceptsOnlyTheWholeTextMatchingItsPattern)
{
    const CheckCase& c = GetParam();
    const InputChecker checker;
    // The name and email checks get this decoded QString, while the phone and password checks are
    // handed the UTF-8 text as it stands in the table.
    const QString text = QString::fromUtf8(c.text);
    bool valid = false;
    switch (c.check) {
    case Check::Name:
        valid = checker.isValidName(text);
        break;
    case Check::Phone:
        valid = checker.isValidPhone(c.text);
        break;
    case Check::Email:
        valid = checker.isValidEmail(text);
        break;
    case Check::Password:
        valid = checker.isValidPassword(c.text);
        break;
    }
    EXPECT_EQ(c.valid, valid) << c.text;
}

// Passwords pass at 6 and 16 characters and fail at 5 and 17; "abc123密码" is within those limits,
// with 8 characters in 12 bytes, and fails for its characters. Phone rows take a three- or
// four-digit area code with a dash, and +86 or 86- before a mobile number. An email without a dot
// in its domain is refused, and so is one with a dot before the @. Names may hold blanks, dots,
// brackets, hyphens and underscores, but the rows with markup signs, =, / or : must fail.
INSTANTIATE_TEST_SUITE_P(
    InputCheckerTest, InputCheckerTest,
    ::testing::Values(CheckCase{"password5", Check::Password, "abc12", false},
                      CheckCase{"password6", Check::Password, "abc123", true},
                      CheckCase{"password16", Check::Password, "abcdefgh12345678", true},
                      CheckCase{"password17", Check::Password, "abcdefgh123456789", false},
                      CheckCase{"passwordWithSpace", Check::Password, "abc 12345", false},
                      CheckCase{"passwordTrailingSpace", Check::Password, "abc12345 ", false},
                      CheckCase{"passwordChinese", Check::Password, "abc123密码", false},
                      CheckCase{"landlineWithAreaCode", Check::Phone, "010-12345678", true},
                      CheckCase{"landlineFourDigitArea", Check::Phone, "0755-1234567", true},
                      CheckCase{"landlineBare", Check::Phone, "12345678", true},
                      CheckCase{"mobileWithPlus86", Check::Phone, "+8613912345678", true},
                      CheckCase{"mobileWith86Dash", Check::Phone, "86-13912345678", true},
                      CheckCase{"mobileBare", Check::Phone, "13912345678", true},
                      CheckCase{"fiveDigits", Check::Phone, "12345", false},
                      CheckCase{"phoneWithLetters", Check::Phone, "1391234567a", false},
                      CheckCase{"phoneEmpty", Check::Phone, "", false},
                      CheckCase{"emailDotBeforeAt", Check::Email, "a.b@c.com", false},
                      CheckCase{"emailMixedCase", Check::Email, "A_b-1@Ex.Com", true},
                      CheckCase{"emailDottedDomain", Check::Email, "zhang@mail.example.cn", true},
                      CheckCase{"emailNoSuffix", Check::Email, "zhang@example", false},
                      CheckCase{"emailNoName", Check::Email, "@example.com", false},
                      CheckCase{"nameChineseWithBlank", Check::Name, "张 三", true},
                      CheckCase{"nameLettersAndPunctuation", Check::Name, "Zhang.Wei (HR)", true},
                      CheckCase{"nameUpperCase", Check::Name, "ABC", true},
                      CheckCase{"nameEmpty", Check::Name, "", false},
                      CheckCase{"nameOutsideTheRanges", Check::Name, "张三~", false},
                      CheckCase{"nameJapaneseKana", Check::Name, "あい", false},
                      CheckCase{"nameHyphenAndUnderscore", Check::Name, "li-na_2", true},
                      CheckCase{"nameMarkup", Check::Name, "<b>x</b>", false},
                      CheckCase{"namePicture", Check::Name, "<img src=/dev/zero>", false},
                      CheckCase{"nameEquals", Check::Name, "a=b", false},
                      CheckCase{"nameSlash", Check::Name, "a/b", false},
                      CheckCase{"nameColon", Check::Name, "a:b", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace input_checker_test
