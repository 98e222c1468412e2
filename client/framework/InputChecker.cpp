#include "client/framework/InputChecker.h"

#include <QRegExp>
#include <QString>

namespace {

// The patterns in QRegExp's own syntax: "\x4e00" is the one character U+4E00.
// The name's "-" is escaped: unescaped between ")" and "_" it would be the
// range from ")" to "_", which holds "<", "=", ">" and "/".
const char kNamePattern[] = "[a-z0-9@#\\$\\^&\\*()\\-_\\+\\.\\s\\x4e00-\\x9fa5]+";
const char kLandlinePattern[] = "((\\d{3})-?)?\\d{8}|((\\d{4})-?)?\\d{7,8}";
const char kMobilePattern[] = "((86)|(\\+86)|(86-)|(\\+86-))?1[\\d]{10}";
const char kEmailPattern[] = "([a-z0-9_-]+)@([a-z0-9_\\.\\-]+)\\.([a-z0-9_\\.\\-]+)";
const char kPasswordPattern[] = "^[a-zA-Z0-9]{6,16}$";

bool matchesWhole(const char* pattern, Qt::CaseSensitivity cs, const QString& text)
{
    QRegExp expression(QString::fromLatin1(pattern), cs, QRegExp::RegExp);
    return expression.exactMatch(text);
}

} // namespace

InputChecker::InputChecker() = default;

InputChecker::~InputChecker() = default;

bool InputChecker::isValidName(const QString& text) const
{
    return matchesWhole(kNamePattern, Qt::CaseInsensitive, text);
}

bool InputChecker::isValidPhone(const std::string& text) const
{
    const QString phone = QString::fromStdString(text);
    return matchesWhole(kLandlinePattern, Qt::CaseSensitive, phone) ||
           matchesWhole(kMobilePattern, Qt::CaseSensitive, phone);
}

bool InputChecker::isValidEmail(const QString& text) const
{
    return matchesWhole(kEmailPattern, Qt::CaseInsensitive, text);
}

bool InputChecker::isValidPassword(const std::string& text) const
{
    return matchesWhole(kPasswordPattern, Qt::CaseSensitive, QString::fromStdString(text));
}
