#pragma once
// The catalog program's home directory and version, and the check for a newer
// version on its web site. In this program only FS and getPlexoHomeDir are
// used (by the catalog settings); the home directory stays absent because
// nothing reads the manifest. The message window that announces a newer
// version is the windowing side's: CurrentVersionWindow.

#include "platform/File.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

class CurrentVersion {
public:
    // The platform's file-name separator.
    static inline const std::string FS = File::separator;
    static constexpr const char* JARNAME = "plexo.jar";
    static constexpr const char* MAJOR = "Major-Version";
    static constexpr const char* MINOR = "Minor-version";
    static constexpr const char* VERSIONURL = "http://plexo.example.org/plexo/version";
    // The web site the new-version message links to.
    static constexpr const char* SITEURL = "http://plexo.example.org/";

    // Reads the manifest.
    CurrentVersion();
    virtual ~CurrentVersion() = default;

    static std::optional<std::string> getPlexoHomeDir();
    // "major.minor" of the running program (0.0 until the manifest is read).
    static std::string getVersionString();
    // The newer version the web site offers ("major.minor" as the server
    // writes them), or absent when there is none or the check fails.
    static std::optional<std::string> getNewVersion();
    static std::optional<std::string> getNewVersion(const std::string& versionURL);
    // Reads the manifest, checks for a newer version and prints the result.
    static void main(const std::vector<std::string>& args);

    // Announces a newer version. Here only the line on standard output; the
    // windowing side adds the message window.
    virtual void showNewVersion(const std::string& v);
    void actionPerformed() {}

    // The home directory and version from the archive at `classPath` (taken
    // relative to `userDir` when it has no separator). Failures print their
    // call stack; what was set before them stays.
    static void readManifest(std::string classPath, const std::string& userDir);

private:
    static void readManifest();
    static void setPlexoHomeDir(std::optional<std::string> dir);

    static inline std::mutex homeDirLock;
    static inline std::optional<std::string> plexoHomeDir;
    static inline std::atomic<int32_t> majorVersion{0};
    static inline std::atomic<int32_t> minorVersion{0};
};

}  // namespace zarnv2
