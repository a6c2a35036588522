// Failures met many times in one run: each encode and decode job runs on a
// thread of its own, and each failure's call stack is looked up for the
// error dialog. A hundred of them may cost no more memory than one.

#include "jobs/DecodeThread.h"
#include "jobs/EncodeThread.h"
#include "jobs/JobReport.h"
#include "platform/Throwable.h"
#include "support/ProcessMemory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// Keeps the text each failure shows in the error dialog.
class DialogTexts : public JobReport {
public:
    void progress(int) override {}
    void speed(const std::string&) override {}
    void failed(std::exception_ptr error) override {
        const std::string text = ErrorReport::of(error).text();
        std::lock_guard lock(m_);
        texts.push_back(text);
    }
    void finished() override {}

    std::vector<std::string> texts;

private:
    std::mutex m_;
};

}  // namespace

TEST(ManyFailures, HundredFailingJobsKeepTheMemoryBounded) {
    TempDir dir;
    auto decodes = std::make_shared<DialogTexts>();
    auto encodes = std::make_shared<DialogTexts>();
    const File absentZarn(dir.file("absent.zarnv2")), absentWav(dir.file("absent.wav"));
    auto fail = [&](int i) {
        if (i % 2 == 0) {
            DecodeThread::launch(decodes, absentZarn, File(dir.file("out.wav")))->join();
        } else {
            EncodeThread::launch(encodes, absentWav, File(dir.file("out.zarnv2")), 128)->join();
        }
    };
    fail(0);  // the first failure sets up the symbol lookup, once for the process
    fail(1);
    const long before = statusKb("VmRSS:");
    for (int i = 0; i < 100; ++i) fail(i);
    const long grown = statusKb("VmRSS:") - before;
    EXPECT_LT(grown, 16 * 1024) << "KB more after 100 failing jobs";

    // Each failure shows the same text, call stack resolved to files and lines.
    ASSERT_EQ(decodes->texts.size(), 51u);
    ASSERT_EQ(encodes->texts.size(), 51u);
    const std::string& decodeText = decodes->texts.front();
    EXPECT_EQ(decodeText.rfind("FileNotFoundException " + absentZarn.getPath() + " (No such file or directory)\n", 0),
              0u)
        << decodeText;
    EXPECT_NE(decodeText.find("    at DecodeThread.work(DecodeThread.cpp:"), std::string::npos) << decodeText;
    EXPECT_NE(encodes->texts.front().find("    at EncodeThread.work(EncodeThread.cpp:"), std::string::npos)
        << encodes->texts.front();
    for (const auto* texts : {&decodes->texts, &encodes->texts}) {
        for (const std::string& t : *texts) EXPECT_EQ(t, texts->front());
    }
}
