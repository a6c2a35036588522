/*
 * Checks what an exception carries from the throw to the text a user sees: type name, message and
 * call stack, then the report made of them. Job::run calling Out::write is the known call chain
 * that the stack tests throw through, so renaming either one changes the expected frames and
 * texts. Reports with an exact text replace the captured stack by a fixed one first.
 */
#include "platform/Throwable.h"

#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

using namespace zarnv2;

namespace {
struct Out {
    // Inlined, this function would have no call frame of its own, and the stack could not show Out
    // above Job.
    [[gnu::noinline]] static void write() { throw IOException("Disk full"); }
};
struct Job {
    [[gnu::noinline]] static void run() {
        Out::write();
        asm volatile("");  // keeps the call from becoming a tail call
    }
};
}  // namespace

TEST(Throwable, CarriesTypeNameMessageAndCallStack) {
    try {
        Job::run();
        FAIL();
    } catch (const Throwable& t) {
        EXPECT_STREQ(t.typeName(), "IOException");
        EXPECT_EQ(t.getMessage(), "Disk full");
        const auto& frames = t.getStackTrace();
        // An assertion that ends the test, since the first two frames are indexed below.
        ASSERT_GE(frames.size(), 2u);
        EXPECT_EQ(frames[0].className, "Out");
        EXPECT_EQ(frames[0].methodName, "write");
        EXPECT_EQ(frames[0].fileName, "ThrowableTest.cpp");
        EXPECT_GT(frames[0].lineNumber, 0);
        EXPECT_EQ(frames[1].className, "Job");
        EXPECT_EQ(frames[1].methodName, "run");
    }
}

TEST(Throwable, HierarchyLetsCallersCatchTheBase) {
    EXPECT_THROW(throw FileNotFoundException("x"), IOException);
    EXPECT_THROW(throw NumberFormatException("x"), IllegalArgumentException);
    EXPECT_THROW(throw ArithmeticException("x"), RuntimeException);
}

TEST(Throwable, SymbolsBecomeClassAndOperation) {
    // The namespace, the parameter list and the clone suffix are dropped from the symbol, and the
    // directories from the path.
    StackFrame f = toStackFrame("zarnv2::ZarnHeader::read(zarnv2::InputStream&) [clone .isra.0]", "/a/b/ZarnHeader.cpp", 42);
    EXPECT_EQ(f, (StackFrame{"ZarnHeader", "read", "ZarnHeader.cpp", 42}));
    f = toStackFrame("main", "", 0);
    EXPECT_EQ(f, (StackFrame{"?", "main", std::nullopt, -1}));
    // Only the :: before "at" parts class from method; the one inside the angle brackets belongs
    // to the template argument and stays.
    f = toStackFrame("std::vector<int, std::allocator<int> >::at(unsigned long) const", "x.h", 7);
    EXPECT_EQ(f.className, "vector<int, std::allocator<int> >");
    EXPECT_EQ(f.methodName, "at");
}

TEST(ErrorReport, TextOfNestedCallAndOfBareError) {
    IOException e("Disk full");
    e.setStackTrace({{"Out", "write", "F", 12}, {"Job", "run", "G", 40}});
    EXPECT_EQ(ErrorReport::of(e).text(), "IOException Disk full\n    at Out.write(F:12)\n    at Job.run(G:40)\n");

    NullPointerException bare;
    bare.setStackTrace({});
    // An absent message is printed as the word null, and an empty stack adds no lines.
    EXPECT_EQ(ErrorReport::of(bare).text(), "NullPointerException null\n");

    IOException noFile("m");
    noFile.setStackTrace({{"Cls", "op", std::nullopt, -1}});
    EXPECT_EQ(ErrorReport::of(noFile).text(), "IOException m\n    at Cls.op(null:-1)\n");
}

TEST(ErrorReport, ForeignExceptionsShowTheirTypeName) {
    const ErrorReport r = ErrorReport::of(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(r.typeName, "bad_alloc");
    const ErrorReport s = ErrorReport::of(std::make_exception_ptr(std::out_of_range("vector")));
    EXPECT_EQ(s.typeName, "out_of_range");
    EXPECT_EQ(s.message, "vector");
}

// A failure that escapes a thread's run is written to standard error with its
// type, message and call stack, not dropped.
TEST(Thread, FailureEscapingRunIsWrittenToStandardError) {
    struct Failing : Thread {
        std::function<void()> body;
        void run() override { body(); }
    };
    // The first text stops at the colon because the line number after it moves with every edit
    // above. The second ends in a line break right after the message.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { Job::run(); }, "IOException Disk full\n    at Out.write(ThrowableTest.cpp:"},
        {[] { throw std::bad_alloc(); }, "bad_alloc std::bad_alloc\n"},
    };
    for (const auto& [body, shown] : cases) {
        auto t = std::make_shared<Failing>();
        t->body = body;
        // Capture has to begin before the thread starts and end after the join, or part of the
        // output could be missed.
        testing::internal::CaptureStderr();
        t->start();
        t->join();
        const std::string err = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(err.rfind("Exception in thread ", 0), 0u) << err;
        EXPECT_NE(err.find(": " + shown), std::string::npos) << err;
    }
}

// Call stacks are looked up on a thread of the process's own; a child made by
// fork, which has none of its parent's threads, looks its stacks up too.
TEST(Throwable, CallStacksResolveInAForkedChild) {
    auto resolvedFrames = [] {
        try {
            Job::run();
        } catch (const Throwable& t) {
            return t.getStackTrace().size();
        }
        return size_t{0};
    };
    ASSERT_GE(resolvedFrames(), 2u);  // the parent's lookup thread runs now
    // The child can report only through its exit code, so the frame count is turned into 0 or 1.
    EXPECT_EXIT(std::exit(resolvedFrames() >= 2 ? 0 : 1), testing::ExitedWithCode(0), "");
}
