#pragma once
// The catalog settings: one table for the whole process, read from
// "config.properties" in the catalog home directory the first time any
// operation is used. When the file is absent the defaults are used and an
// attempt is made to save them.

#include "input/OrderedProperties.h"

#include <memory>
#include <optional>
#include <string>

namespace zarnv2 {

class ConfigProperties {
public:
    static constexpr const char* configFile = "config.properties";

    static constexpr const char* MP3DIR = "MP3DIR";
    static constexpr const char* OUTPUTDIR = "OUTPUTDIR";
    static constexpr const char* OUTFILE = "OUTFILE";
    static constexpr const char* OUTPUTTXT = "OUTPUTTXT";
    static constexpr const char* OUTPUTCDR = "OUTPUTCDR";
    static constexpr const char* OUTPUTCDI = "OUTPUTCDI";
    static constexpr const char* LAUNCH_CDI_SITE = "LAUNCH_CDI_SITE";
    static constexpr const char* OUTPUTHTML = "OUTPUTHTML";
    static constexpr const char* ADDTRACKNUMS = "ADDTRACKNUMS";
    static constexpr const char* REMTRACKNUMS = "REMTRACKNUMS";
    static constexpr const char* ADDFOLDTRACKNUMS = "ADDFOLDTRACKNUMS";
    static constexpr const char* ADD_PLAYTIME = "ADD_PLAYTIME";
    static constexpr const char* ADD_SIZE = "ADD_SIZE";
    static constexpr const char* ADD_BITRATE = "ADD_BITRATE";
    static constexpr const char* CAP_DIR_NAMES = "CAP_DIR_NAMES";
    static constexpr const char* CONVERT_UNDERSCORE_TO_SPACE = "CONVERT_UNDERSCORE_TO_SPACE";
    static constexpr const char* ADD_TIME_TO_DIRS = "ADD_TIME_TO_DIRS";
    static constexpr const char* ADD_COUNT_TO_DIRS = "ADD_COUNT_TO_DIRS";
    static constexpr const char* ADD_PREFIX_TO_DIRS = "ADD_PREFIX_TO_DIRS";
    static constexpr const char* DIR_PREFIX = "DIR_PREFIX";
    static constexpr const char* ADD_FOLDER_NUMBERS = "ADD_FOLDER_NUMBERS";
    static constexpr const char* FOLDER_NUMBER_START = "FOLDER_NUMBER_START";
    static constexpr const char* USE_ID3 = "USE_ID3";
    static constexpr const char* REMOVE_LEADING_TRACK = "REMOVE_LEADING_TRACK";
    static constexpr const char* USE_FILENAME = "USE_FILENAME";
    static constexpr const char* ID3_TRACKNAME = "ID3_TRACKNAME";
    static constexpr const char* ID3_TRACKARTIST = "ID3_TRACKARTIST";
    static constexpr const char* ID3_ARTISTTRACK = "ID3_ARTISTTRACK";
    static constexpr const char* INDENT = "INDENT";
    static constexpr const char* UPDATE_CHECK = "UPDATE_CHECK";
    static constexpr const char* SHOW_SPLASH = "SHOW_SPLASH";
    static constexpr const char* DEBUG = "DEBUG";

    // (Re)reads the table from the settings file, or fills in the defaults and
    // tries to save them. The first use of any operation runs it once.
    static void readConfigProps();

    static std::optional<std::string> get(const std::string& key);
    // True only for the value "true" in any letter case.
    static bool getBoolean(const std::string& key);
    // An absent value is stored as the empty text.
    static void set(const std::string& key, const std::optional<std::string>& value);
    static void setBoolean(const std::string& key, bool value);
    static bool debug();
    // Writes the table to the settings file; any failure is ignored.
    static void save();

    ConfigProperties() = default;

private:
    struct State;
    static State& state();
    static void ensureInitialised();
    static void load();
    static std::shared_ptr<OrderedProperties> table();
    static void saveTo(const OrderedProperties& props, const std::string& path);
    static std::string propFileName();
};

}  // namespace zarnv2
