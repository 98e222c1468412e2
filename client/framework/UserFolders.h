#pragma once

#include "common/util/FsPath.h"

class OrvanClient;
class QString;

// The per-user folder tree under the documents folder: the product folder,
// named after the program's internal name, its shared sub-folders and one
// folder per signed-in account (the mobile number). Folders are created when
// asked and missing; a failure to create is not reported (the caller's later
// file operation fails). Before a sign-in the account name is empty and the
// per-account folders fall back to the product folder. GUI thread.

// The client whose account names the per-account folders (the GUI's core
// client sets itself at creation); none gives an empty account name.
void setUserFolderClient(const OrvanClient* client);

// <documents>/<product>[/<account>][/<sub>]; sub is UTF-8 ("blob/Cut/Pict"
// adds three components) or null.
OHelper::fs::path dataPath(bool perAccount, const char* sub, bool create);

// <documents>/<product>/<sub> ("Shortcut", "Common", ...).
OHelper::fs::path productSubDir(const QString& sub, bool create);
// <documents>/<product>/<account>[/<sub>].
OHelper::fs::path accountDir(const char* sub = nullptr, bool create = true);
OHelper::fs::path accountSubDir(bool perAccount, const QString& sub, bool create);

// Created on every call.
OHelper::fs::path commonDir();            // <product>/Common: emo.dat
OHelper::fs::path sharedImageDir();       // <product>/Image: RichCore's picture cache
OHelper::fs::path fileDir();              // <account>/File: received files
OHelper::fs::path imageDir();             // <account>/Image: chat and work-item pictures
OHelper::fs::path cutPictDir();           // <account>/blob/Cut/Pict: pictures cut or pasted
OHelper::fs::path liteworkFileCacheDir(); // <account>/cache/liteworkfile: work-item attachments
OHelper::fs::path audioDir();             // <account>/Audio: voice messages

// True when something exists at the path.
bool pathExists(const QString& path);
