#pragma once
// The names of an ID3v1 tag.

#include <cstdint>
#include <string>

namespace zarnv2 {

class ID3Tag {
public:
    // Texts longer than their field are cut: 30 characters, the year 4.
    void setYear(const std::string& year);
    void setTrack(int32_t track) { mTrack = track; }
    void setSong(const std::string& song);
    // Values above 255 are stored as 255.
    void setGenreID(int32_t genre) { mGenreID = genre > 255 ? 255 : genre; }
    void setComment(const std::string& comment);
    void setArtist(const std::string& artist);
    void setAlbum(const std::string& album);

    const std::string& getYear() const { return mYear; }
    int32_t getTrack() const { return mTrack; }
    const std::string& getSong() const { return mSong; }
    int32_t getGenreID() const { return mGenreID; }
    const std::string& getComment() const { return mComment; }
    const std::string& getArtist() const { return mArtist; }
    const std::string& getAlbum() const { return mAlbum; }

private:
    std::string mArtist;
    std::string mSong;
    std::string mAlbum;
    std::string mYear;
    std::string mComment;
    int32_t mTrack = 0;  // 0: none
    int32_t mGenreID = 0;
};

}  // namespace zarnv2
