#pragma once
// The settings file "ZarnV2.ini" of the working directory: six lines, in this
// order, each a key, "=" and a value, each ended by "\n":
//
//   DefaultDirectory=<the file choosers' folder, or null for none>
//   Bitrate1=<the bitrate of encoder tab 1, in kbps>
//   Bitrate2=<the same for encoder tab 2>
//   RepeatMode=<0 no repeat, 1 repeat the list, 2 repeat the entry>
//   CurrentIndex=<the player's playlist index>
//   Playlist=<each entry's path followed by ";">
//
// Lines are read by position, their keys ignored and nothing trimmed; a line
// ends at LF, CR or CR LF, and nothing after the sixth is read. A line's
// value is the text after its first "=" (the whole line without one). The
// settings are kept here as a plain value; the main window is set from one
// and gives one to save.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

struct Settings {
    static constexpr const char* FILE_NAME = "ZarnV2.ini";

    // The value "null" stands for none; an empty value is an empty folder.
    std::optional<std::string> defaultDirectory;
    // Read: the bitrate of the table that the whole line ends with; none when
    // it ends with none of them (the list keeps its selection). Written as
    // the number; none writes nothing after the "=".
    std::optional<int> bitrate1;
    std::optional<int> bitrate2;
    // Any integer, as the file has it; not checked.
    int repeatMode = 0;
    int currentIndex = 0;
    // None when the line is no longer than "Playlist=" (the player is left
    // as it is); read by splitting the value at each ";", a final rest of one
    // character dropped and a longer one without ";" a failure. Written as
    // each path and ";".
    std::optional<std::vector<std::string>> playlist;

    // Line n (1 to 6, asked for in that order), or a failure when the file
    // has no line n.
    using Lines = std::function<std::string(int n)>;
    // The settings of the six lines. Each line is read and taken before the
    // next is asked for, so a failure names the first bad line:
    // NumberFormatException for line 4 or 5, IndexOutOfBoundsException for a
    // playlist rest without ";"; the failures of `line` pass through.
    static Settings parse(const Lines& line);
    // The six lines, each ended by "\n".
    std::string format() const;

    // The file's settings; none when there is no file. IOException "ZarnV2.ini
    // ends before line n" for a file of fewer lines; the failures of parse.
    static std::optional<Settings> read();
    // Saves the six lines with saveFile: they replace the file whole where
    // its folder allows, so a failed save leaves the old settings.
    void write() const;

    // Whether the text can stand in a line of the file (it holds no line break).
    static bool fitsOnALine(const std::string& text);
};

}  // namespace zarnv2
