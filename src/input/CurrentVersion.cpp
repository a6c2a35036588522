/*
 * Finds the running program's home directory and version through its archive and compares that
 * version with one published at a URL. Both are static state, so each manifest read, including the
 * one in the constructor, sets them for the whole process. Failures are caught on both paths:
 * reading the manifest prints the error report, the version check prints a message.
 */
#include "input/CurrentVersion.h"

#include "input/ConfigProperties.h"
#include "input/ResourceStrings.h"
#include "platform/Manifest.h"
#include "platform/Numbers.h"
#include "platform/Process.h"
#include "platform/Properties.h"
#include "platform/Throwable.h"
#include "platform/URL.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace zarnv2 {

namespace {

// Works only inside a catch block, where current_exception holds the exception being handled.
void printStackTrace() { std::cerr << ErrorReport::of(std::current_exception()).text() << std::flush; }

std::string workingDirectory() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

// The platform's integer reading of a setting that may be missing.
int32_t parseValue(const std::optional<std::string>& v) {
    // Turns a missing value into an exception, so callers handle it in the same catch as their
    // other failures.
    if (!v) throw NumberFormatException("null");
    return parseInt(*v);
}

}  // namespace

CurrentVersion::CurrentVersion() { readManifest(); }

std::optional<std::string> CurrentVersion::getPlexoHomeDir() {
    std::lock_guard<std::mutex> lock(homeDirLock);
    return plexoHomeDir;
}

void CurrentVersion::setPlexoHomeDir(std::optional<std::string> dir) {
    std::lock_guard<std::mutex> lock(homeDirLock);
    plexoHomeDir = std::move(dir);
}

std::string CurrentVersion::getVersionString() {
    return std::to_string(majorVersion.load()) + "." + std::to_string(minorVersion.load());
}

void CurrentVersion::readManifest() { readManifest(programPath(), workingDirectory()); }

void CurrentVersion::readManifest(std::string p, const std::string& d) {
    try {
        // A bare name is placed in the given directory: plexo.jar with /opt/plexo becomes
        // /opt/plexo/plexo.jar, which makes /opt/plexo the home directory.
        if (p.find(FS) == std::string::npos) p = d + FS + p;
        const std::optional<std::string> home = File(p).getParent();
        // Must come before debug(), which may trigger the first load of the settings, and that
        // load builds its path from this directory. The lock is released again by then; load takes
        // it too, and it is not recursive.
        setPlexoHomeDir(home);
        if (ConfigProperties::debug()) {
            std::cout << "plexoHomeDir  = " << home.value_or("null") << std::endl;
            std::cout << "Path to jar = " << p << std::endl;
        }
        const std::optional<Manifest> manifest = Manifest::ofArchive(File(p));
        if (!manifest) throw NullPointerException("no manifest in " + p);
        majorVersion = parseValue(manifest->getMainAttribute(MAJOR));
        minorVersion = parseValue(manifest->getMainAttribute(MINOR));
    } catch (const std::exception&) {
        printStackTrace();
    }
}

std::optional<std::string> CurrentVersion::getNewVersion() { return getNewVersion(VERSIONURL); }

std::optional<std::string> CurrentVersion::getNewVersion(const std::string& versionURL) {
    std::cout << ResourceStrings::get("CHECKING") << "....." << std::flush;
    bool newer = false;
    std::string offered;
    try {
        Properties props;
        {
            const std::unique_ptr<InputStream> in = URL(versionURL).openStream();
            props.load(*in);
            in->close();
        }
        const std::optional<std::string> major = props.getProperty("plexo.major.version");
        const std::optional<std::string> minor = props.getProperty("plexo.minor.version");
        const int32_t M = parseValue(major);
        const int32_t current = majorVersion;
        // The minor value is read only when it is needed: an older major
        // version needs none. A newer one is offered with both values, so a
        // missing minor value fails the check there.
        if (current <= M) {
            if (!minor) throw NumberFormatException("null");
            // Compared as numbers, major first: running 2.9 against an offered 2.10 gives 9 < 10,
            // so "2.10" is returned. An offered 3.0 wins on the major alone, and its minor is not
            // parsed.
            newer = current < M || minorVersion < parseInt(*minor);
            offered = *major + "." + *minor;
        }
    } catch (const std::exception&) {
        std::cout << ResourceStrings::get("NO_CHECK_VERSION") << std::endl;
        // Callers get the same absent result for a failed check and for no newer version; only the
        // printed message differs.
        return std::nullopt;
    }
    if (newer) return offered;
    std::cout << ResourceStrings::get("NO_NEW_VERSION") << std::endl;
    return std::nullopt;
}

void CurrentVersion::main(const std::vector<std::string>&) {
    // The version starts at 0.0, so without this read an offered 1.0 would count as newer whatever
    // version is running.
    readManifest();
    const std::optional<std::string> v = getNewVersion();
    std::cout << "newversion = " << v.value_or("null") << std::endl;
    std::cout << "majorversion = " << majorVersion << std::endl;
    std::cout << "minorversion = " << minorVersion << std::endl;
}

void CurrentVersion::showNewVersion(const std::string& v) {
    std::cout << "New version found: v" << v << std::endl;
}

}  // namespace zarnv2
