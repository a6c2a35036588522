#pragma once
// What the program reads from a file's name.

#include <string>

namespace zarnv2 {

class File;

class FileNames {
public:
    // Lower-cased text after the last "." of the whole path (the whole path
    // without "."; empty for an absent file). Never fails. It tells WAV
    // input ("wav") from MP3 input, and what the choosers offer.
    static std::string getExtension(const File* f);
};

}  // namespace zarnv2
