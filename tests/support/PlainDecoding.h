#pragma once
// libmpg123 on its own over a file, as a measure to hold our decoding against:
// every frame whole (no gapless trimming), nothing printed.

#include <gtest/gtest.h>
#include <mpg123.h>

#include <string>

namespace zarnv2::test {

// Close with mpg123_close and mpg123_delete.
inline mpg123_handle* openPlain(const std::string& path) {
    mpg123_init();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    EXPECT_EQ(mpg123_open(h, path.c_str()), MPG123_OK) << path;
    return h;
}

}  // namespace zarnv2::test
