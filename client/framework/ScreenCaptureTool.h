#pragma once

#include <QString>

#include <string>

// The screen capture's state per account: the folder its save dialog starts
// in, kept in "screencapture.ini" of the account's folder so each account
// finds its own. Set up once per login; GUI thread.
class ScreenCaptureTool {
public:
    // The signed-in account's root folder (UTF-8); empty: no account.
    static void init(const std::string& accountRoot);
    // The file of the account set up last; empty before that.
    static QString settingsFile();
    // Where the last save of this account went; empty when none.
    static QString saveFolder();
    static void setSaveFolder(const QString& folder);
};
