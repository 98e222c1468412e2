#pragma once

#include <string>

// Update types of the check.
enum UpgradeType { upg_none = 0, upg_patch = 1, upg_pack = 2 };

// Events of the engine (first argument of its callback).
enum UpgradeEventType {
    evt_type = 0,          // value: the update type
    evt_version = 1,       // text: the offered version
    evt_unzip = 3,         // text: the file about to be unpacked
    evt_dl_progress = 4,   // value: download percent 1 to 100
    evt_inst_progress = 5, // value: install percent 1 to 100
    evt_dl_done = 6,       // value: 0 downloaded, 1 failed
    evt_inst_done = 7,     // value: 0 installed, 1 failed
    evt_error = 8,         // value: an UpgradeError
};

enum UpgradeError { err_check = 0, err_temp_dir = 1, err_install = 2, err_md5 = 3 };

// The request the updater fills for one check.
struct UpgradeRequest {
    std::string hardwareId;
    std::string osId;
    std::string deviceId;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionPatch = 0;
    std::string application;
    std::string upgradeText; // out: the reply's "upgrade" object, styled
};

// The offer of a check reply.
struct UpgradeInfo {
    int critical = 0;
    int major = 0;
    int minor = 0;
    int patch = 0;
    std::string updateUrl;
    std::string newFeature;
    std::string version; // "major.minor.patch"
    std::string msiMd5;
    std::string zipMd5;
};
