#pragma once

#include "setup/installer/InstallProgress.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class dxLabel;
class dxProgressCtrl;
namespace setup {
class IPackageInstaller;
class RegistryFile;
} // namespace setup

// Where the worker works.
struct InstallerEnv {
    setup::IPackageInstaller* packageInstaller = nullptr;
    setup::RegistryFile* registry = nullptr;
    // The package the installer carries; none: nothing is written.
    const void* package = nullptr;
    size_t packageSize = 0;
    std::string dataFolder; // the application data folder
    std::string productCode;
};

// The installation on a thread of its own: the package written out, the
// install folder checked, the package installed with progress, and only then
// what older installations left removed. It talks to the window only through
// post (message, wparam).
class InstallWorker {
public:
    static constexpr int kIdle = 0;
    static constexpr int kInstalling = 2;
    using Post = std::function<void(uint32_t msg, uintptr_t wp)>;

    InstallWorker(InstallerEnv env, Post post);
    ~InstallWorker();

    // The controls UpdateDisplay writes to; repaint shows them at once.
    void Wire(dxLabel* status, dxProgressCtrl* bar, std::function<void()> repaint);
    // Runs Run on the worker thread; nothing when it runs already.
    void Start(const std::string& previousLocation, const std::string& installFolder);
    // Waits for the thread.
    void Join();
    bool Running() const { return m_running; }

    // The thread's body; posts the end with wparam 1 when the install succeeded.
    void Run(const std::string& previousLocation, const std::string& installFolder);
    // Writes the carried package to "<data>/Orvan/temp/setup.msi" as a new
    // file in a folder only this user can enter; false when it cannot.
    bool ExtractPackage();
    // Whether the install folder can take the written package; a refusal
    // leaves everything as it was.
    bool CheckTarget(const std::string& installFolder);
    // After a completed install: the older installations' files, keys and
    // shortcuts (the installed product itself was replaced by the install).
    void CleanUp(const std::string& previousLocation, const std::string& installFolder);
    // Installs the package when it still has the digest it was written with.
    bool Install(const std::string& packagePath, const std::string& installFolder);
    // Window thread, on the progress message: the status text and the percent.
    void UpdateDisplay();

    const std::string& PackagePath() const { return m_packagePath; }
    int Status() const { return m_status; }
    int Percent() const { return m_percent; }

private:
    InstallerEnv m_env;
    Post m_post;
    dxLabel* m_label = nullptr;
    dxProgressCtrl* m_bar = nullptr;
    std::function<void()> m_repaint;
    std::atomic<int> m_status{kIdle};
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_running{false};
    std::string m_packagePath;
    std::string m_digest;
    std::thread m_thread;
};
