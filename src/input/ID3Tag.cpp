/*
 * Cuts each text to the width of its ID3v1 field before storing it, counting code points rather
 * than bytes, so a multi-byte UTF-8 character is not split.
 */
#include "input/ID3Tag.h"

#include "platform/Unicode.h"

namespace zarnv2 {

void ID3Tag::setYear(const std::string& year) { mYear = firstCodePoints(year, 4); }
void ID3Tag::setSong(const std::string& song) { mSong = firstCodePoints(song, 30); }
void ID3Tag::setComment(const std::string& comment) { mComment = firstCodePoints(comment, 30); }
void ID3Tag::setArtist(const std::string& artist) { mArtist = firstCodePoints(artist, 30); }
void ID3Tag::setAlbum(const std::string& album) { mAlbum = firstCodePoints(album, 30); }

}  // namespace zarnv2
