#pragma once
// Root of the error hierarchy: a type name, an optional message and the call
// stack captured where the error was constructed (that is, thrown).

#include <boost/stacktrace/stacktrace.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

struct StackFrame {
    std::string className;
    std::string methodName;
    std::optional<std::string> fileName;  // absent when the frame has no source information
    int lineNumber = -1;                  // negative when unknown
    bool operator==(const StackFrame&) const = default;
};

class Throwable : public std::exception {
public:
    Throwable();
    explicit Throwable(std::optional<std::string> message);
    Throwable(const Throwable&) = default;
    Throwable& operator=(const Throwable&) = default;
    ~Throwable() override;

    // The class name without namespace, as the error dialog shows it.
    virtual const char* typeName() const noexcept { return "Throwable"; }
    const std::optional<std::string>& getMessage() const noexcept { return message_; }
    const char* what() const noexcept override;

    // Frames from the throw point outward. Symbols are resolved on first use.
    const std::vector<StackFrame>& getStackTrace() const;
    void setStackTrace(std::vector<StackFrame> frames);

private:
    struct Trace;
    std::optional<std::string> message_;
    std::shared_ptr<Trace> trace_;
};

// Turns one demangled symbol, source file and line into a frame the way the
// error dialog shows it: class name without namespace, operation, file base name.
StackFrame toStackFrame(const std::string& symbol, const std::string& sourceFile, int line);

// Declares an error type `Name` deriving from `Base` with the type name "Name".
#define ZARNV2_DECLARE_EXCEPTION(Name, Base)                                   \
    class Name : public Base {                                                 \
    public:                                                                    \
        using Base::Base;                                                      \
        const char* typeName() const noexcept override { return #Name; }      \
    }

ZARNV2_DECLARE_EXCEPTION(Exception, Throwable);
ZARNV2_DECLARE_EXCEPTION(Error, Throwable);
ZARNV2_DECLARE_EXCEPTION(IOException, Exception);
ZARNV2_DECLARE_EXCEPTION(FileNotFoundException, IOException);
ZARNV2_DECLARE_EXCEPTION(UnsupportedAudioFileException, Exception);
ZARNV2_DECLARE_EXCEPTION(LineUnavailableException, Exception);
ZARNV2_DECLARE_EXCEPTION(InterruptedException, Exception);
ZARNV2_DECLARE_EXCEPTION(RuntimeException, Exception);
ZARNV2_DECLARE_EXCEPTION(IndexOutOfBoundsException, RuntimeException);
ZARNV2_DECLARE_EXCEPTION(ArithmeticException, RuntimeException);
ZARNV2_DECLARE_EXCEPTION(NullPointerException, RuntimeException);
ZARNV2_DECLARE_EXCEPTION(IllegalArgumentException, RuntimeException);
ZARNV2_DECLARE_EXCEPTION(IllegalStateException, RuntimeException);
ZARNV2_DECLARE_EXCEPTION(NumberFormatException, IllegalArgumentException);

// The message of an index outside an array: "Index 8 out of bounds for length 8".
std::string outOfBoundsMessage(int64_t index, int64_t length);

// What the error dialog needs of any failure, also of foreign exceptions.
struct ErrorReport {
    std::string typeName;
    std::optional<std::string> message;
    std::vector<StackFrame> frames;

    static ErrorReport of(const Throwable& t);
    // Throwables keep their own data; std::exception and anything else show
    // their demangled type name (and what(), where there is one).
    static ErrorReport of(std::exception_ptr e);

    // First line "Type message" (or "Type null"), then one "    at C.op(F:L)" per frame.
    std::string text() const;
};

// For a failure that nothing else reports (one that escaped a thread's top):
// "Exception in <where>: " and its text as the error dialog shows it, on
// standard error. Never throws.
void printUncaught(const char* where, std::exception_ptr e) noexcept;

}  // namespace zarnv2
