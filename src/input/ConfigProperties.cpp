/*
 * Keeps one process-wide settings table behind a shared pointer and swaps in a fresh table at each
 * load. Reads and writes of a setting go through table(), which runs the first load if none has
 * happened yet. load works on the state directly and remembers the path it used, which save later
 * writes to. A caller that still holds the old table during a swap keeps it alive.
 */
#include "input/ConfigProperties.h"

#include "input/CurrentVersion.h"
#include "platform/File.h"
#include "platform/FileStreams.h"

#include <filesystem>
#include <iostream>
#include <mutex>

namespace zarnv2 {

struct ConfigProperties::State {
    std::once_flag initialised;
    std::mutex m;  // guards the two fields below, not the table's contents
    std::shared_ptr<OrderedProperties> configProps = std::make_shared<OrderedProperties>();
    std::string propfilename;
    bool DEBUGPROPS = false;
};

ConfigProperties::State& ConfigProperties::state() {
    static State s;
    return s;
}

// load must not call table() or get(): they come back here, and a nested call_once on the same
// flag would deadlock. If load throws, the flag stays unset and the next use tries again.
void ConfigProperties::ensureInitialised() {
    State& s = state();
    std::call_once(s.initialised, [&s] {
        s.DEBUGPROPS = false;
        load();
    });
}

std::shared_ptr<OrderedProperties> ConfigProperties::table() {
    ensureInitialised();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    return s.configProps;
}

// Uses up the first load before loading again; otherwise the next get would run it and replace
// this table. As the very first call it therefore loads twice.
void ConfigProperties::readConfigProps() {
    ensureInitialised();
    load();
}

void ConfigProperties::load() {
    State& s = state();
    const bool trace = s.DEBUGPROPS;
    auto props = std::make_shared<OrderedProperties>();
    // With no home directory set this is a relative path, null/config.properties, resolved against
    // the working directory.
    const std::string path = CurrentVersion::getPlexoHomeDir().value_or("null") + CurrentVersion::FS + configFile;
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.configProps = props;
        s.propfilename = path;
    }
    if (trace) std::cout << "reading config file" << std::endl;
    if (File(path).exists()) {
        if (trace) std::cout << "Found Config File at " << path << std::endl;
        try {
            FileInputStream file(path);
            BufferedInputStream in(file);
            props->load(in);
            file.close();
        } catch (const std::exception&) {
            std::cout << "File error - unable to load " << path << std::endl;
            return;
        }
        if (trace) {
            for (const std::string& key : props->keys()) {
                std::cout << key << "=" << props->getProperty(key).value_or("") << std::endl;
            }
        }
        return;
    }
    if (trace) std::cout << "Didn't find config file at " << path << std::endl;
    std::error_code ec;
    const std::string workingDir = std::filesystem::current_path(ec).string();
    const std::pair<const char*, std::string> defaults[] = {
        {MP3DIR, ""},
        {OUTPUTDIR, workingDir},
        {OUTFILE, "mp3cd"},
        {OUTPUTTXT, "true"},
        {OUTPUTCDR, "true"},
        {OUTPUTCDI, "true"},
        {OUTPUTHTML, "true"},
        {ADDTRACKNUMS, "true"},
        {CAP_DIR_NAMES, "true"},
        {CONVERT_UNDERSCORE_TO_SPACE, "true"},
        {FOLDER_NUMBER_START, "1"},
        {DIR_PREFIX, ""},
        {ID3_TRACKNAME, "true"},
        {REMOVE_LEADING_TRACK, "true"},
        {INDENT, "true"},
        {UPDATE_CHECK, "true"},
        {SHOW_SPLASH, "true"},
    };
    // Keys not listed, such as USE_ID3 or DEBUG, stay absent, and getBoolean reads them as false.
    for (const auto& [key, value] : defaults) props->setProperty(key, value);
    if (trace) std::cout << "Saving to " << path << std::endl;
    saveTo(*props, path);
}

void ConfigProperties::saveTo(const OrderedProperties& props, const std::string& path) {
    try {
        FileOutputStream out(path);
        props.store(out, "PLEXO Config Properties");
    } catch (const std::exception&) {
        // The settings folder is normally missing: nothing to report.
    }
}

std::optional<std::string> ConfigProperties::get(const std::string& key) { return table()->getProperty(key); }

bool ConfigProperties::getBoolean(const std::string& key) {
    const std::optional<std::string> v = get(key);
    if (!v || v->size() != 4) return false;
    const char* t = "true";
    for (size_t i = 0; i < 4; ++i) {
        // Setting bit 0x20 lowers an ASCII capital: T is 0x54 and becomes 0x74, which is t.
        if (((*v)[i] | 0x20) != t[i]) return false;
    }
    return true;
}

// Changes the table in memory only; without save, the next readConfigProps drops the change along
// with the old table.
void ConfigProperties::set(const std::string& key, const std::optional<std::string>& value) {
    table()->setProperty(key, value.value_or(""));
}

void ConfigProperties::setBoolean(const std::string& key, bool value) { set(key, value ? "true" : "false"); }

bool ConfigProperties::debug() { return getBoolean(DEBUG); }

// The path is the one built by the last load, even if the home directory has changed since.
void ConfigProperties::save() { saveTo(*table(), propFileName()); }

std::string ConfigProperties::propFileName() {
    ensureInitialised();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    return s.propfilename;
}

}  // namespace zarnv2
