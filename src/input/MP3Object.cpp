/*
 * Builds a catalog entry by probing one MP3 file, or by adding up the MP3 files directly in a
 * folder, and then composes its display text from the settings. The constructor gathers sizes,
 * times and names first, because doDisplayString works purely from the stored fields and the
 * configuration. Setters that affect the text change a field and run doDisplayString again, so the
 * text is rebuilt whole rather than patched. The static helpers format numbers and times and tidy
 * names.
 */
#include "input/MP3Object.h"

#include "input/ConfigProperties.h"
#include "input/MPEGProber.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"
#include "platform/Unicode.h"

#include <cmath>
#include <iostream>

namespace zarnv2 {

namespace {

std::string orNull(const std::optional<std::string>& s) { return s ? *s : std::string("null"); }

// Negative values get no padding zero.
std::string twoDigits(int64_t v) { return (v >= 0 && v < 10 ? "0" : "") + std::to_string(v); }

// The text must not be empty, since back() has no meaning then; the loop in trimit guarantees it.
bool endsWithDashOrUnderscore(const std::u32string& t) { return t.back() == U'-' || t.back() == U'_'; }

}  // namespace

MP3Object::MP3Object(const std::string& path) {
    try {
        fs = File::separator;
        bitrate = 0;
        depth = 0;
        // Both track numbers read "00" until a setter supplies the real ones.
        folder_track_num = "00";
        cd_track_num = "00";
        capitalize_all_words = true;
        suffix.clear();
        mp3_use_ID3 = ConfigProperties::getBoolean(ConfigProperties::USE_ID3);
        mp3_file_remove_leading_track_num = ConfigProperties::getBoolean(ConfigProperties::REMOVE_LEADING_TRACK);
        // The settings are tried in order: title alone wins over title with artist, and artist
        // first is the fallback.
        ID3format = ConfigProperties::getBoolean(ConfigProperties::ID3_TRACKNAME)     ? ID3_SONG
                    : ConfigProperties::getBoolean(ConfigProperties::ID3_TRACKARTIST) ? ID3_SONG_ARTIST
                                                                                      : ID3_ARTIST_SONG;
        thepath = path;
        const size_t cut = thepath.rfind(fs);
        // A path without a separator is itself the name.
        const std::string lastComponent = cut == std::string::npos ? thepath : thepath.substr(cut + fs.size());
        const File file(thepath);
        if (file.isDirectory()) {
            type = TYPE_DIR;
            filename = lastComponent;
            // This call also fills playtimemillis and playtime, which the display text needs, so
            // it has to come before doDisplayString.
            size = getSizeOfMP3sInDir(file);
        } else {
            type = TYPE_FILE;
            size = getDisplaySize(file);
            const ProbedMPEGInfo info = MPEGProber::probeFile(file);
            playtimemillis = info.getLength();
            playtime = getDisplayTime(playtimemillis);
            bitrate = info.getBitrate();
            filename = lastComponent;
            getID3Info(info);
        }
        doDisplayString();
    } catch (...) {
        std::cout << "  Error reading MP3/dir: " << path << std::endl;
        // A bare throw passes on the original exception with its type intact.
        throw;
    }
}

void MP3Object::forEachMP3InDir(const File& folder, const std::function<void(const File&, const ProbedMPEGInfo&)>& f) {
    const std::optional<std::vector<File>> entries = folder.listFiles();
    // An absent listing is a failure, whereas an empty folder is valid and simply adds nothing.
    if (!entries) throw IOException("Cannot list the folder " + folder.getPath());
    for (const File& entry : *entries) {
        const std::string name = lowerCaseText(entry.getName());
        // The lower-cased copy makes "A.MP3" match too; the length test keeps the subtraction from
        // wrapping below zero.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mp3") != 0) continue;
        // The try covers the callback as well as the probe, so an exception from either skips that
        // file and the loop goes on.
        try {
            f(entry, MPEGProber::probeFile(entry));
        } catch (const std::exception&) {
            // A file of the folder that cannot be read adds nothing.
        }
    }
    // Formatted once after the loop from the sum the callbacks built; a folder without MP3 files
    // gives "00:00".
    playtime = getDisplayTime(playtimemillis);
}

std::string MP3Object::getSizeOfMP3sInDir(const File& folder) {
    double total = 0;
    forEachMP3InDir(folder, [this, &total](const File& entry, const ProbedMPEGInfo& info) {
        playtimemillis += info.getLength();
        // Two divisions by 1024 turn bytes into megabytes; rounding waits for the total, so the
        // errors of single files do not add up.
        total += static_cast<double>(entry.length()) / 1024 / 1024;
    });
    return roundMe(total, 2);
}

std::string MP3Object::getNumMP3sInDir(const File& folder) {
    int count = 0;
    forEachMP3InDir(folder, [this, &count](const File&, const ProbedMPEGInfo& info) {
        playtimemillis += info.getLength();
        ++count;
    });
    size = std::to_string(count);
    return size;
}

void MP3Object::getID3Info(const ProbedMPEGInfo& info) {
    const std::optional<ID3Tag>& tag = info.getID3();
    // Reset fields mean that there is no tag at all, which stays distinct from a tag whose texts
    // are empty.
    if (!tag) {
        id3_trackname.reset();
        id3_artist.reset();
        id3_tracknum.reset();
        return;
    }
    id3_trackname = tag->getSong();
    id3_artist = tag->getArtist();
    if (tag->getTrack() > 0) {
        id3_tracknum = std::to_string(tag->getTrack());
    } else {
        id3_tracknum.reset();
    }
}

std::string MP3Object::getDisplaySize(const File& file) {
    return roundMe(static_cast<double>(file.length()) / 1024 / 1024, 2);
}

// Writes a decimal with a fixed number of places. For 4.05 and 2 places: adding 0.005 gives 4.055,
// the whole part is 4, and 1.055 * 100 truncates to 105, whose digits after the 1 give "4.05".
std::string MP3Object::roundMe(double value, int places) {
    // Without decimals, half a unit is added away from zero and the conversion to an integer cuts
    // the rest.
    if (places <= 0) return std::to_string(toLong(value > 0 ? value + 0.5 : value - 0.5));
    std::string s;
    if (value < 0) {
        s += "-";
        value = -value;
    }
    // Rounding comes before the split so that a carry reaches the whole part: 2.996 becomes 3.001
    // and prints as "3.00".
    value += 0.5 * std::pow(10.0, -places);
    if (value >= 1) {
        const int64_t whole = toLong(value);
        s += std::to_string(whole);
        value -= static_cast<double>(whole);
    } else {
        s += "0";
    }
    if (value > 0) {
        // The leading 1 keeps the fraction's leading zeros; it is dropped again.
        const std::string digits = std::to_string(toLong((value + 1) * std::pow(10.0, places)));
        s += "." + digits.substr(1);
    }
    return s;
}

// Whole units are peeled off by integer division, dropping the milliseconds. 3725000 ms is 3725 s,
// or 62 min and 5 s, or 1 h and 2 min, giving "1:02:05"; below one hour the hour part is left out.
std::string MP3Object::getDisplayTime(int64_t ms) {
    const int64_t totalSeconds = ms / 1000;
    const int64_t totalMinutes = totalSeconds / 60;
    const int64_t seconds = totalSeconds - 60 * totalMinutes;
    const int64_t hours = totalMinutes / 60;
    const int64_t minutes = totalMinutes - 60 * hours;
    return (hours > 0 ? std::to_string(hours) + ":" : std::string()) + twoDigits(minutes) + ":" + twoDigits(seconds);
}

std::string MP3Object::trimit(const std::string& text) {
    std::u32string t = toCodePoints(trimText(text));
    while (!t.empty()) {
        if (t.front() == U'-' || t.front() == U'_') {
            t.erase(0, 1);
        } else if (endsWithDashOrUnderscore(t)) {
            t.erase(t.size() - std::min<size_t>(2, t.size()));
        } else {
            break;
        }
        // Removing a mark can expose a space, so the text is trimmed before the next test: "-
        // _Song" becomes "_Song" and then "Song". Each pass shortens the text, so the loop ends.
        t = toCodePoints(trimText(toUtf8(t)));
    }
    return toUtf8(t);
}

std::string MP3Object::capitalizeAllWords(const std::string& text) {
    const std::string trimmed = trimText(text);
    // The code below touches t[0], so a blank text is refused with an exception.
    if (trimmed.empty()) throw IndexOutOfBoundsException("String index out of range: 0");
    std::u32string t = toCodePoints(lowerCaseText(trimmed));
    t[0] = toUpperCase(t[0]);
    // Starts at 1 because each character is judged by the one before it: "THE WHO-LIVE" is
    // lower-cased first and ends as "The Who-Live".
    for (size_t i = 1; i < t.size(); ++i) {
        const char32_t before = t[i - 1];
        if (before == U' ' || before == U'-' || before == U'_' || before == U'&') t[i] = toUpperCase(t[i]);
    }
    return toUtf8(t);
}

// Recognises "01-", "01 " and "01_" as well as "(01)" and "(1)" at the start, and removes one such
// number at most.
std::string MP3Object::removeLeadingTrackNums(const std::string& text) {
    std::u32string t = toCodePoints(trimit(text));
    if (t.size() > 2) {
        if (t[2] == U'-' || t[2] == U' ' || t[2] == U'_') {
            if (isDigit(t[0]) && isDigit(t[1])) t.erase(0, 3);
        } else if (t.size() > 4) {
            if (t[0] == U'(' && t[3] == U')' && isDigit(t[1]) && isDigit(t[2])) {
                t.erase(0, 4);
            } else if (t[0] == U'(' && t[2] == U')' && isDigit(t[1])) {
                t.erase(0, 3);
            }
        }
    }
    // The second trimit clears what stood between number and name: "01 - Song" loses "01 ", and "-
    // Song" then becomes "Song".
    return trimit(toUtf8(t));
}

void MP3Object::doDisplayString() {
    using C = ConfigProperties;
    // The suffix is kept in a field and partly built by appending, so it must start empty on each
    // rebuild.
    suffix.clear();
    std::string s = filename;
    if (type != TYPE_FILE) {
        // Upper case is applied before the additions, so a prefix from the settings keeps its own
        // case.
        if (C::getBoolean(C::CAP_DIR_NAMES)) s = upperCaseText(s);
        const bool time = C::getBoolean(C::ADD_TIME_TO_DIRS);
        const bool count = C::getBoolean(C::ADD_COUNT_TO_DIRS);
        if (time && count) {
            suffix = " [" + size + "]" + "[" + playtime + "]";
        } else if (time) {
            suffix = " [" + playtime + "]";
        } else if (count) {
            suffix = " [" + size + "]";
        }
        s += suffix;
        // Each addition goes in front of the last, so the prefix ends up outermost, followed by
        // the bracketed number and the name.
        if (C::getBoolean(C::ADD_FOLDER_NUMBERS)) s = O_BRACK + folder_track_num + C_BRACK + s;
        if (C::getBoolean(C::ADD_PREFIX_TO_DIRS)) s = orNull(C::get(C::DIR_PREFIX)) + s;
    } else {
        if (mp3_use_ID3) {
            if (!id3_trackname || id3_trackname->empty()) id3_trackname = UNKNOWN;
            if (!id3_artist || id3_artist->empty()) id3_artist = UNKNOWN;
            if (ID3format == ID3_SONG) {
                s = *id3_trackname;
            } else if (ID3format == ID3_SONG_ARTIST) {
                s = *id3_trackname + DASH + *id3_artist;
            } else if (ID3format == ID3_ARTIST_SONG) {
                s = *id3_artist + DASH + *id3_trackname;
            }
        } else {
            // The last four characters are dropped as the extension, counted in code points. A
            // shorter name throws, with the same figures in the message as the failed cut would
            // have.
            const std::u32string name = toCodePoints(filename);
            if (name.size() < 4) {
                throw IndexOutOfBoundsException("begin 0, end " +
                                                std::to_string(static_cast<int64_t>(name.size()) - 4) + ", length " +
                                                std::to_string(name.size()));
            }
            s = toUtf8(name.substr(0, name.size() - 4));
        }
        if (capitalize_all_words) s = capitalizeAllWords(s);
        // Has to run before the track numbers are put in front, or it would strip the very "00-"
        // they add.
        if (mp3_file_remove_leading_track_num) s = removeLeadingTrackNums(s);
        if (C::getBoolean(C::ADDTRACKNUMS)) s = cd_track_num + DASH + s;
        // Added second and so placed first: folder 02 and track 05 give "02-05-Song".
        if (C::getBoolean(C::ADDFOLDTRACKNUMS)) s = folder_track_num + DASH + s;
        const bool time = C::getBoolean(C::ADD_PLAYTIME);
        const bool withSize = C::getBoolean(C::ADD_SIZE);
        if (time && withSize) {
            suffix = " [" + size + SIZE_ABBR + "]" + "[" + playtime + "]";
        } else if (time) {
            suffix = " [" + playtime + "]";
        } else if (withSize) {
            suffix = " [" + size + SIZE_ABBR + "]";
        }
        // Appended to whatever is there, with its own leading space, so all three parts give "
        // [4.05MB][03:25] [128kbps]".
        if (C::getBoolean(C::ADD_BITRATE))
            suffix += std::string(1, SPACE) + O_BRACK + std::to_string(bitrate) + BITRATE_ABBR + C_BRACK;
        s += suffix;
    }
    // Done last, so it also reaches prefix and suffix within the text, while the suffix field
    // keeps its underscores. Replacing single bytes is sound in UTF-8, because an ASCII byte never
    // occurs inside a multi-byte character.
    if (C::getBoolean(C::CONVERT_UNDERSCORE_TO_SPACE)) {
        for (char& c : s) {
            if (c == UNDERSCORE) c = SPACE;
        }
    }
    displaystring = s;
}

void MP3Object::setUseID3(bool b) {
    mp3_use_ID3 = b;
    doDisplayString();
}

void MP3Object::setRemoveLeadingTrackNum(bool b) {
    mp3_file_remove_leading_track_num = b;
    doDisplayString();
}

void MP3Object::setID3Format(int n) {
    // The value is not checked; one outside the three ID3 constants makes the ID3 branch fall back
    // to the full filename, extension included.
    ID3format = n;
    doDisplayString();
}

void MP3Object::setFolderTrackNum(const std::string& s) {
    folder_track_num = s;
    doDisplayString();
}

void MP3Object::setCDTrackNum(const std::string& s) {
    cd_track_num = s;
    doDisplayString();
}

std::string MP3Object::toString() const {
    std::cout << "in toString()" << std::endl;
    std::string s = "FILENAME=" + filename + " | " + (type == TYPE_DIR ? "DIR" : "MP3") + " | ";
    s += "SIZE=" + size + " | ";
    s += "PLAYTIME=" + playtime + " | ";
    // Folders have no ID3 names, so these parts are left out; for a file, an absent name is
    // written as "null".
    if (type == TYPE_FILE) {
        s += "TRACKNAME=" + orNull(id3_trackname) + " | ";
        s += "ARTIST=" + orNull(id3_artist) + " | ";
        s += "TRACKNUM=" + orNull(id3_tracknum) + " | ";
    }
    s += "DISPLAYSTRING=" + displaystring + " | ";
    return s;
}

int MP3Object::main(const std::vector<std::string>& args) {
    if (args.empty()) throw IndexOutOfBoundsException("Index 0 out of bounds for length 0");
    const MP3Object o(args[0]);
    std::cout << o.type << "\n"
              << o.size << "\n"
              << o.filename << "\n"
              << orNull(o.id3_trackname) << "\n"
              << o.playtime << "\n"
              << o.thepath << "\n"
              << "TOSTRING:" << std::endl;
    // toString prints a line of its own, so it is called before the dump is written and that line
    // comes first.
    const std::string dump = o.toString();
    std::cout << dump << std::endl;
    return 0;
}

}  // namespace zarnv2
