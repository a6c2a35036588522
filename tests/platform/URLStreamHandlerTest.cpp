/*
 * Checks which URLs go to the installed stream handler: http and https reach it and are recorded,
 * while file is opened directly and leaves no trace in the record.
 */
#include "platform/FileStreams.h"
#include "platform/URL.h"

#include <gtest/gtest.h>

using namespace zarnv2;

namespace {

class Canned : public URLStreamHandler {
public:
    std::unique_ptr<InputStream> openStream(const URL& url) override {
        asked.push_back(url.toString());
        return std::make_unique<ByteArrayInputStream>(std::vector<uint8_t>{'o', 'k'});
    }
    std::vector<std::string> asked;
};

}  // namespace

TEST(URLStreamHandler, ServesEveryProtocolButFile) {
    auto handler = std::make_shared<Canned>();
    URL::setStreamHandler(handler);
    EXPECT_EQ(URL("http://host/a").openStream()->read(), 'o');
    EXPECT_EQ(URL("https://host/b").openStream()->read(), 'o');
    EXPECT_THROW(URL("file:/nonexistent/file").openStream(), FileNotFoundException);
    EXPECT_EQ(handler->asked, (std::vector<std::string>{"http://host/a", "https://host/b"}));
    // The handler is shared by all URLs, so it is taken out again; without one, http cannot be
    // opened.
    URL::setStreamHandler(nullptr);
    EXPECT_THROW(URL("http://host/a").openStream(), IOException);
}
