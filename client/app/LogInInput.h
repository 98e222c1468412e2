#pragma once

class QObject;
class QPixmap;
class QString;
class QValidator;

// Checks and pictures that the login pages share.

// The validator pattern (regular-expression syntax, case-sensitive) of every
// password field.
inline constexpr char kPasswordPattern[] = "^[A-Za-z0-9]{6,16}$";

// Exactly 11 characters (what they are is left to the field's validator).
bool isMobileAccount(const QString& text);
// Accepts what can become a mobile number: "1" and ten more digits.
QValidator* newMobileValidator(QObject* parent);
// 6 to 16 characters.
bool isValidPasswordLength(const QString& text);
// The picture in the file, judged by its content; when that gives none
// (missing, unreadable, not a picture), the file is removed and the default
// avatar ":/Res/Avatar/118.png" comes instead.
QPixmap loadAvatarPixmap(const QString& path);
