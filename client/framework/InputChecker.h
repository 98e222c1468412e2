#pragma once

#include <string>

class QString;

// Whether texts the user typed are acceptable as a name, a phone number, an
// e-mail address or a password: each an exact match of the whole text with a
// fixed pattern. Stateless; windows make one when they need it.
class InputChecker {
public:
    InputChecker();
    ~InputChecker();

    // Letters, digits, blanks, Chinese characters and most punctuation;
    // case-insensitive; at least one character.
    bool isValidName(const QString& text) const;
    // A landline number with an optional 3- or 4-digit area code, or a
    // mobile number with an optional "86" country prefix. UTF-8.
    bool isValidPhone(const std::string& text) const;
    // name@domain.suffix; no dot before the "@"; case-insensitive.
    bool isValidEmail(const QString& text) const;
    // 6 to 16 ASCII letters or digits. UTF-8.
    bool isValidPassword(const std::string& text) const;
};
