#pragma once

#include <functional>

// What the updater program uses of its engine. Events reach the callback on
// the engine's worker threads: (event type, value).
class IUpgradeEngine {
public:
    enum Event {
        kEvtType = 0,         // value: update type 0 none, 1 patch, 2 package
        kEvtVersion = 1,      // the offered version
        kEvtUnzip = 3,        // a file about to be unpacked
        kEvtDlProgress = 4,   // value: download percent
        kEvtInstProgress = 5, // value: install percent
        kEvtDlDone = 6,       // value: 0 downloaded, 1 failed
        kEvtInstDone = 7,     // value: 0 installed, 1 failed
        kEvtError = 8,        // value: error code
    };
    enum InstallKind { kNothing = 0, kPatch = 1, kPackageStarted = 2, kPackageInstalled = 3 };
    using Callback = std::function<void(int type, int value)>;

    virtual ~IUpgradeEngine() = default;
    virtual void LocalAppVer(const char* version) = 0;
    virtual void SetCallback(Callback callback) = 0;
    virtual void GetUpgradeType() = 0;
    virtual void Download(int retries) = 0;
    virtual void Install() = 0;
    // Stops every stage and waits for the workers.
    virtual void Cancel() = 0;
    virtual int GetInstallKind() const = 0;
    // Starts the client again with "/noupd".
    virtual bool RestartClient() = 0;
};
