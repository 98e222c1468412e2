/*
 * Installs and removes a package's files through interfaces shaped like the Windows Installer
 * ones, reporting to an external handler that can cancel. InstallProduct reads the package into
 * memory, stages the files in an InstallTransaction, swaps them in, writes a record of location
 * and file list under the uninstall key, and then commits. ConfigureProduct reads that record back
 * to remove the product. The record is what links the two: an upgrade uses it to find files that
 * the new package no longer has.
 */
#include "setup/platform/LocalPackageInstaller.h"

#include "common/util/OHelperString.h"
#include "setup/platform/InstallTarget.h"
#include "setup/platform/InstallTransaction.h"
#include "setup/platform/InstalledSettings.h"
#include "setup/platform/InvokingUser.h"
#include "setup/platform/MsiPackage.h"
#include "setup/platform/MsiQuery_p.h"
#include "setup/platform/NoFollowPath.h"
#include "setup/platform/PackageCabinet.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace setup {
namespace {

// The files of one package together, in memory while they are copied.
constexpr size_t kMaxPackageBytes = size_t(2) << 30;
constexpr const char* kInstallLocation = "InstallLocation";
constexpr const char* kInstalledFiles = "InstalledFiles";

// Programs keep their execute bits: ELF images and scripts.
unsigned fileMode(const std::string& bytes)
{
    // The comparisons look at the leading bytes only, and a file shorter than the mark does not
    // match, so an empty file gets 0644.
    const bool program = bytes.compare(0, 4,
                                       "\x7f"
                                       "ELF") == 0 ||
                         bytes.compare(0, 2, "#!") == 0;
    return program ? 0755 : 0644;
}

// The folders of path below root, deepest first, removed when empty.
void removeEmptyFolders(int root, const std::string& path)
{
    // For a/b/c.txt this tries a/b, then a. It stops at the first folder that cannot be removed,
    // since the folders above it are then not empty either.
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        std::string parent;
        std::string name;
        SplitLast(path.substr(0, slash), parent, name);
        const UniqueFd folder = OpenFolderBelow(root, parent);
        if (!folder.Valid() || ::unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR) != 0)
            return;
    }
}

} // namespace

LocalPackageInstaller::LocalPackageInstaller(RegistryFile& registry) : m_registry(registry) {}

void LocalPackageInstaller::SetExternalUi(UiHandler handler, uint32_t messageFilter, void* context)
{
    m_handler = handler;
    m_filter = messageFilter;
    m_context = context;
}

int LocalPackageInstaller::Report(uint32_t type, const std::string& text)
{
    // The top byte of the type selects the filter bit: 0x01000000 gives 1 << 1, which is 2. That
    // byte must stay below 32 for the shift to be defined.
    const uint32_t bit = 1u << (type >> 24);
    // Without a handler, or with the message filtered out, the answer is OK, so a silent install
    // is not taken as cancelled.
    if (!m_handler || !(m_filter & bit))
        return msi::kIdOk;
    return m_handler(m_context, type, text.c_str());
}

// The handler's answer is ignored here; the code is handed back so that callers can report and
// return in one statement.
unsigned LocalPackageInstaller::Fail(const std::string& text, unsigned code)
{
    Report(msi::kMessageError, text);
    return code;
}

// The code becomes the name of a registry key. This form admits no backslash, so the key built
// from it lies directly below the uninstall key.
bool LocalPackageInstaller::IsProductCode(const std::string& code)
{
    static const char kForm[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (code.size() != sizeof kForm - 1)
        return false;
    for (size_t i = 0; i < code.size(); ++i) {
        const bool ok =
            kForm[i] == 'X' ? std::isxdigit(static_cast<unsigned char>(code[i])) != 0 : code[i] == kForm[i];
        if (!ok)
            return false;
    }
    return true;
}

// Reads NAME=value pairs separated by spaces into properties. When a name comes twice, the later
// value wins; pairs before a syntax error stay in the map although the result is false.
bool LocalPackageInstaller::ParseCommandLine(const std::string& commandLine,
                                             std::map<std::string, std::string>& properties)
{
    size_t i = 0;
    const size_t n = commandLine.size();
    while (i < n) {
        if (commandLine[i] == ' ') {
            ++i;
            continue;
        }
        const size_t eq = commandLine.find('=', i);
        // Refuses a word without "=", an empty name, and a space before the "=": in A B=1 the
        // space at 1 comes before the "=" at 3.
        if (eq == std::string::npos || eq == i || commandLine.find(' ', i) < eq)
            return false;
        // Names are upper-cased, so targetdir and TARGETDIR set the same property; values keep
        // their case.
        const std::string name = OHelper::ToUpper(commandLine.substr(i, eq - i));
        std::string value;
        i = eq + 1;
        // The value in A="x ""y""" reads as x "y": each doubled quote adds one, and the single
        // quote at the end closes it. Running out of text before the closing quote is an error.
        if (i < n && commandLine[i] == '"') {
            // A quoted value; "" inside it is one quote.
            for (++i;; ++i) {
                if (i >= n)
                    return false;
                if (commandLine[i] == '"') {
                    if (i + 1 < n && commandLine[i + 1] == '"') {
                        value += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += commandLine[i];
            }
        } else {
            // For the last value find gives npos, and min turns that into the end of the text.
            const size_t end = std::min(commandLine.find(' ', i), n);
            value = commandLine.substr(i, end - i);
            i = end;
        }
        properties[name] = value;
    }
    return true;
}

unsigned LocalPackageInstaller::StageFiles(InstallTransaction& transaction,
                                           const std::vector<PackageFile>& files,
                                           const std::map<std::string, std::string>& contents)
{
    for (const PackageFile& file : files) {
        const auto found = contents.find(file.key);
        if (found == contents.end())
            return Fail("file " + file.key + " is not in the package's cabinets", kErrorInstallFailure);
        const std::string& bytes = found->second;
        const unsigned mode = fileMode(bytes);
        // The path is checked before either way of staging sees it, so a path that leaves the
        // folder fails the install. Settings files take the merging route and keep what the user
        // changed.
        const bool staged =
            IsPlainRelativePath(file.path) &&
            (IsSettingsFile(file.path) ? StageSettingsFile(transaction, file.path, bytes, mode)
                                       : transaction.Stage(file.path, bytes.data(), bytes.size(), mode));
        if (!staged)
            return Fail("cannot write " + file.path, kErrorInstallFailure);
        // Progress advances by the size of the file just staged, and the handler can cancel after
        // each one. At this point InstallProduct has not swapped anything in.
        if (Report(msi::kMessageProgress, "1: 2 2: " + std::to_string(bytes.size())) == msi::kIdCancel)
            return kErrorUserExit;
    }
    return msi::kSuccess;
}

bool LocalPackageInstaller::ReadRecord(const std::string& code, InstalledProduct& product) const
{
    const std::string key = std::string(kUninstallKey) + "\\" + code;
    std::string list;
    // The last arguments bound what is accepted: 4096 for the location and 16 MiB for the list.
    if (!m_registry.ReadString(RegHive::LocalMachine, key, kInstallLocation, product.location, 4096) ||
        !m_registry.ReadString(RegHive::LocalMachine, key, kInstalledFiles, list, size_t(16) << 20))
        return false;
    // InstallProduct records locations in just this form, absolute and ending with a slash;
    // anything else counts as no record.
    if (product.location.empty() || product.location[0] != '/' || product.location.back() != '/')
        return false;
    std::istringstream paths(list);
    std::string path;
    // Lines that are not plain relative paths are dropped one by one, and the rest of the record
    // still counts.
    while (std::getline(paths, path))
        if (IsPlainRelativePath(path))
            product.files.push_back(path);
    return true;
}

bool LocalPackageInstaller::WriteRecord(const std::string& code, const InstalledProduct& product)
{
    // One path per line, the form ReadRecord splits again.
    std::string list;
    for (const std::string& path : product.files)
        list += (list.empty() ? "" : "\n") + path;
    const std::string key = std::string(kUninstallKey) + "\\" + code;
    // If the first write fails the second is not tried, and a failure of the second leaves a
    // half-written record. InstallProduct therefore restores the earlier record when this returns
    // false.
    return m_registry.WriteString(RegHive::LocalMachine, key, kInstallLocation, product.location) &&
           m_registry.WriteString(RegHive::LocalMachine, key, kInstalledFiles, list);
}

void LocalPackageInstaller::RemoveFiles(const std::string& location, const std::vector<std::string>& files)
{
    // Walked below the folder: a link in it never sends a removal elsewhere.
    const UniqueFd folder = OpenFolderNoFollow(location);
    if (!folder.Valid())
        return;
    for (const std::string& path : files) {
        // The result is not checked: a file already gone does not stop the removal, and its
        // folders are still tried.
        UnlinkBelow(folder.Get(), path);
        removeEmptyFolders(folder.Get(), path);
    }
}

// The order matters. Command line, package and target are checked first, then the files are
// staged, swapped in, recorded and committed, and only then are files of the earlier version
// removed. A failure up to the commit thus leaves the earlier files that the new package lacks in
// place.
unsigned LocalPackageInstaller::InstallProduct(const std::string& package, const std::string& commandLine)
{
    std::map<std::string, std::string> properties;
    if (!ParseCommandLine(commandLine, properties))
        return Fail("invalid command line", kErrorCommandLine);
    // A missing ACTION reads as an empty string, which means install, the same as INSTALL.
    const std::string action = OHelper::ToUpper(properties["ACTION"]);
    std::string target = properties["TARGETDIR"];
    if ((!action.empty() && action != "INSTALL") || target.empty() || target[0] != '/')
        return Fail("invalid command line", kErrorCommandLine);
    if (target.back() != '/')
        target += '/';
    MsiDatabase db(package);
    std::string code;
    // The code is checked for its form before it is used to build registry keys.
    if (!db.isOpen() || !ReadPackageProductCode(package, code) || !IsProductCode(code))
        return Fail("cannot open package " + package, kErrorPackageOpen);
    std::vector<PackageFile> files;
    std::map<std::string, std::string> contents;
    const size_t slash = package.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : package.substr(0, slash + 1);
    if (!ListPackageFileEntries(db, files) || !ReadPackageCabinets(db, folder, contents, kMaxPackageBytes))
        return Fail("damaged package " + package, kErrorInstallFailure);
    // Files with the same sequence number keep the order in which the package lists them.
    std::stable_sort(files.begin(), files.end(),
                     [](const PackageFile& a, const PackageFile& b) { return a.sequence < b.sequence; });
    int64_t total = 0;
    for (const PackageFile& file : files)
        total += file.size;
    // Announces the total that the later progress messages count towards. It is summed from the
    // sizes in the package's file list, while StageFiles reports the sizes of the unpacked
    // contents.
    if (Report(msi::kMessageProgress, "1: 0 2: " + std::to_string(total) + " 3: 0") == msi::kIdCancel)
        return kErrorUserExit;
    // Nothing of an installation already there is touched before the folder
    // is known to take the new one.
    const TargetCheck check = CheckInstallTarget(target, total);
    if (check != TargetCheck::kOk)
        return Fail("cannot install into " + target + ": " + TargetCheckText(check), kErrorInstallFailure);
    // The record lies in a file its user can write: only one of this folder
    // counts, so nothing elsewhere is ever removed for it.
    InstalledProduct previous;
    // Read before WriteRecord replaces it. A record for another folder leaves installed false, so
    // no files are removed for it, but restoreRecord still puts it back after a failure.
    const bool recorded = ReadRecord(code, previous);
    const bool installed = recorded && previous.location == target;
    // Undoes WriteRecord: the earlier record is written again, or the key is deleted when there
    // was none.
    const auto restoreRecord = [&] {
        if (recorded)
            WriteRecord(code, previous);
        else
            m_registry.DeleteKey(RegHive::LocalMachine, kUninstallKey, code);
    };
    InstallTransaction transaction(target);
    if (!transaction.Begin())
        return Fail("cannot write " + target + ": " + transaction.Error(), kErrorInstallFailure);
    for (const auto& [path, keepAs] : m_keep)
        transaction.KeepReplaced(path, keepAs);
    const unsigned staged = StageFiles(transaction, files, contents);
    if (staged != msi::kSuccess)
        return staged;
    if (!transaction.SwapIn())
        return Fail("cannot replace the files in " + target + ": " + transaction.Error(),
                    kErrorInstallFailure);
    InstalledProduct product;
    product.location = target;
    for (const PackageFile& file : files)
        product.files.push_back(file.path);
    // Written between the swap and the commit, while Rollback can still undo the swap; a product
    // that cannot be recorded could not be removed later.
    if (!WriteRecord(code, product)) {
        transaction.Rollback();
        restoreRecord();
        return Fail("cannot record the product", kErrorInstallFailure);
    }
    if (!transaction.Commit()) {
        restoreRecord();
        return Fail("cannot complete the install in " + target + ": " + transaction.Error(),
                    kErrorInstallFailure);
    }
    // Only now: what the earlier installation had and this one has not.
    if (installed) {
        // With a and b recorded before and b and c installed now, only a is removed.
        std::vector<std::string> dropped;
        for (const std::string& path : previous.files)
            if (std::find(product.files.begin(), product.files.end(), path) == product.files.end())
                dropped.push_back(path);
        RemoveFiles(target, dropped);
    }
    return msi::kSuccess;
}

// Only removal is supported: any state but absent is refused, and the second argument is ignored.
unsigned LocalPackageInstaller::ConfigureProduct(const std::string& productCode, int, int installState)
{
    if (installState != msi::kInstallStateAbsent)
        return kErrorInvalidParameter;
    InstalledProduct product;
    if (!IsProductCode(productCode) || !ReadRecord(productCode, product))
        return Fail("unknown product " + productCode, kErrorUnknownProduct);
    {
        // The record is the invoking user's: its files go with that user's rights.
        AsInvokingUser asUser;
        RemoveFiles(product.location, product.files);
    }
    // The scope above has ended, so the key is deleted with the process's own ids. The record goes
    // last, after the files it lists.
    m_registry.DeleteKey(RegHive::LocalMachine, kUninstallKey, productCode);
    return msi::kSuccess;
}

} // namespace setup
