#pragma once
// The catalog entry of one MP3 file or of one folder of them: play time, size,
// bitrate, ID3 names and the display text the catalog settings ask for. The
// rest of the program reads only the play time.

#include "input/ProbedMPEGInfo.h"
#include "platform/File.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

class MP3Object {
public:
    static constexpr const char* UNKNOWN = "???";
    static constexpr const char* SIZE_ABBR = "MB";
    static constexpr const char* BITRATE_ABBR = "kbps";
    static constexpr const char* O_BRACK = "[";
    static constexpr const char* C_BRACK = "]";
    static constexpr const char* O_PAREN = "(";
    static constexpr const char* C_PAREN = ")";
    static constexpr char SPACE = ' ';
    static constexpr char DASH = '-';
    static constexpr char UNDERSCORE = '_';
    static constexpr char AND = '&';
    static constexpr int TYPE_FILE = 0;
    static constexpr int TYPE_DIR = 1;
    static constexpr int ID3_ARTIST_SONG = 0;
    static constexpr int ID3_SONG_ARTIST = 1;
    static constexpr int ID3_SONG = 2;

    // Probes the file, or every MP3 file directly in the folder. On failure
    // prints "  Error reading MP3/dir: " and the path on standard output and
    // passes the failure on unchanged.
    explicit MP3Object(const std::string& path);

    // Prints "in toString()" on standard output, then returns the dump.
    std::string toString() const;

    void setUseID3(bool b);
    void setRemoveLeadingTrackNum(bool b);
    void setID3Format(int n);
    void setFolderTrackNum(const std::string& s);
    void setDisplayString(const std::string& s) { displaystring = s; }
    void setDepth(int n) { depth = n; }
    void setCDTrackNum(const std::string& s);

    bool isFile() const { return !isDir(); }
    bool isDir() const { return type == TYPE_DIR; }
    bool getUseID3() const { return mp3_use_ID3; }
    int getType() const { return type; }
    const std::optional<std::string>& getTrackname() const { return id3_trackname; }
    const std::string& getSuffix() const { return suffix; }
    const std::string& getSize() const { return size; }
    bool getRemoveLeadingTrackNum() const { return mp3_file_remove_leading_track_num; }
    int64_t getPlaytimeMillis() const { return playtimemillis; }
    const std::string& getPlaytime() const { return playtime; }
    const std::string& getPath() const { return thepath; }
    const std::optional<std::string>& getID3Trackname() const { return id3_trackname; }
    const std::optional<std::string>& getID3Artist() const { return id3_artist; }
    const std::string& getFilename() const { return filename; }
    const std::string& getDisplayString() const { return displaystring; }
    int getDepth() const { return depth; }
    int getBitrate() const { return bitrate; }

    // Trimmed, lower-cased, and upper case at the start and after " ", "-", "_", "&".
    static std::string capitalizeAllWords(const std::string& text);
    // [hours:]mm:ss
    static std::string getDisplayTime(int64_t ms);
    // Diagnostic entry: the entry of args[0], printed.
    static int main(const std::vector<std::string>& args);
    // Trimmed, and without leading "-"/"_" and trailing ones (two characters each).
    static std::string trimit(const std::string& text);

private:
    friend struct MP3ObjectTexts;

    static std::string roundMe(double value, int places);
    static std::string removeLeadingTrackNums(const std::string& text);
    std::string getSizeOfMP3sInDir(const File& folder);
    std::string getNumMP3sInDir(const File& folder);
    void forEachMP3InDir(const File& folder, const std::function<void(const File&, const ProbedMPEGInfo&)>& f);
    void getID3Info(const ProbedMPEGInfo& info);
    static std::string getDisplaySize(const File& file);
    void doDisplayString();

    std::string thepath;
    std::string fs;
    int type = TYPE_FILE;
    std::string filename;
    int64_t playtimemillis = 0;
    std::string playtime;
    std::string size;
    int bitrate = 0;
    int depth = 0;
    std::optional<std::string> id3_trackname;
    std::optional<std::string> id3_artist;
    std::optional<std::string> id3_tracknum;
    std::string cd_track_num;
    std::string folder_track_num;
    int ID3format = ID3_ARTIST_SONG;
    bool mp3_use_ID3 = false;
    bool mp3_file_remove_leading_track_num = false;
    bool capitalize_all_words = true;
    std::string displaystring;
    std::string suffix;
};

}  // namespace zarnv2
