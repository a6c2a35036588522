/*
 * Defines the shared MP3 file type through the class's private constructor.
 */
#include "input/MP3AudioFileFormatType.h"

namespace zarnv2 {

const MP3AudioFileFormatType MP3AudioFileFormatType::MP3("MP3", "mp3");

}  // namespace zarnv2
