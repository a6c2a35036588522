/*
 * Captures raw return addresses when an error is constructed and turns them into readable frames
 * only when someone asks for the stack trace. Copies of an error share one Trace, so the lookup,
 * which runs on the StackResolver thread, serves them all. Symbols are cut down to class,
 * operation and file name by plain string work. ErrorReport gathers the same data from any
 * exception, and printUncaught writes it to standard error.
 */
#include "platform/Throwable.h"

#include "platform/StackResolver.h"

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>

#include <cstdio>
#include <mutex>
#include <typeinfo>

namespace zarnv2 {

struct Throwable::Trace {
    // A depth of 0 captures nothing, so creating a Trace costs no stack walk; the Throwable
    // constructor stores the real capture afterwards.
    boost::stacktrace::stacktrace raw{0, 0};
    std::once_flag resolved;
    std::vector<StackFrame> frames;
};

Throwable::Throwable() : Throwable(std::nullopt) {}

Throwable::Throwable(std::optional<std::string> message)
    : message_(std::move(message)), trace_(std::make_shared<Trace>()) {
    trace_->raw = boost::stacktrace::stacktrace();
}

Throwable::~Throwable() = default;

const char* Throwable::what() const noexcept {
    // The pointer belongs to message_, so it must not be used after this error is gone or assigned
    // to.
    return message_ ? message_->c_str() : typeName();
}

namespace {

// Drops a trailing parameter list "(...)" and qualifiers after it.
std::string stripParameters(std::string s) {
    for (const char* suffix : {" const", " noexcept", " &", " &&"}) {
        const std::string sfx = suffix;
        while (s.size() > sfx.size() && s.compare(s.size() - sfx.size(), sfx.size(), sfx) == 0) {
            s.erase(s.size() - sfx.size());
        }
    }
    if (s.empty() || s.back() != ')') return s;
    int depth = 0;
    // Scanning backwards and counting depth finds the parenthesis that opens the last group:
    // "f(void (*)(int))" gives "f", and "operator()(int)" gives "operator()".
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] == ')') ++depth;
        else if (s[i] == '(' && --depth == 0) return s.substr(0, i);
    }
    return s;
}

// Splits "a::b<c::d>::e" at the "::" separators that are not inside <> or ().
std::vector<std::string> splitScopes(const std::string& s) {
    std::vector<std::string> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Separators inside brackets belong to template arguments or parameters, so
        // "a::b<c::d>::e" gives "a", "b<c::d>" and "e".
        if (c == '<' || c == '(' || c == '{') ++depth;
        else if (c == '>' || c == ')' || c == '}') --depth;
        else if (depth == 0 && c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            parts.push_back(s.substr(start, i - start));
            start = i + 2;
            ++i;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

bool isThrowMachinery(const std::string& symbol) {
    // rfind with position 0 tests for a prefix. The other names may match anywhere in a zarnv2
    // symbol, which is why resolve applies this test to the leading frames only.
    return symbol.rfind("boost::stacktrace", 0) == 0 ||
           (symbol.rfind("zarnv2::", 0) == 0 &&
            (symbol.find("Exception::") != std::string::npos ||
             symbol.find("Throwable::") != std::string::npos ||
             symbol.find("Error::") != std::string::npos));
}

}  // namespace

StackFrame toStackFrame(const std::string& symbol, const std::string& sourceFile, int line) {
    std::string name = symbol;
    // A compiler may append " [clone ...]" to a symbol; it has to go first, because
    // stripParameters expects the parameter list or a qualifier at the end.
    const size_t clone = name.find(" [clone");
    if (clone != std::string::npos) name.erase(clone);
    name = stripParameters(name);
    std::vector<std::string> scopes = splitScopes(name);
    StackFrame f;
    if (!sourceFile.empty()) f.fileName = baseName(sourceFile);
    f.lineNumber = line > 0 ? line : -1;
    f.methodName = scopes.back().empty() ? symbol : scopes.back();
    if (scopes.size() >= 2) {
        // "zarnv2::Thread::start()" gives class "Thread" and operation "start". A free function in
        // a namespace shows the namespace as its class.
        f.className = scopes[scopes.size() - 2];
    } else {
        // A symbol without a scope borrows the file's name: "main" from "src/main.cpp" gives class
        // "main".
        f.className = f.fileName ? stem(*f.fileName) : std::string("?");
    }
    return f;
}

namespace {

std::vector<StackFrame> resolve(const boost::stacktrace::stacktrace& raw) {
    std::vector<StackFrame> frames;
    bool leading = true;
    for (const boost::stacktrace::frame& f : raw) {
        // Return addresses point behind the call, possibly past the end of
        // the calling function: look up the call instruction instead.
        const boost::stacktrace::frame fr(static_cast<const char*>(f.address()) - 1);
        std::string symbol = fr.name();
        if (leading && isThrowMachinery(symbol)) continue;
        // From the first other frame on nothing is dropped as throw machinery, so an error's own
        // method deeper in the stack stays visible.
        leading = false;
        if (symbol.empty()) continue;
        // Frames from here outward are the process's startup code, which tells a reader nothing.
        if (symbol == "_start" || symbol.rfind("__libc_start", 0) == 0) break;
        frames.push_back(toStackFrame(symbol, fr.source_file(), static_cast<int>(fr.source_line())));
    }
    return frames;
}

}  // namespace

const std::vector<StackFrame>& Throwable::getStackTrace() const {
    Trace& t = *trace_;
    // Threads asking at the same time wait for one lookup. If the lookup throws, the flag stays
    // unset and a later call tries again.
    std::call_once(t.resolved, [&t] {
        if (!t.frames.empty()) return;
        StackResolver::run([&t] { t.frames = resolve(t.raw); });
    });
    return t.frames;
}

void Throwable::setStackTrace(std::vector<StackFrame> frames) {
    // A fresh Trace leaves copies of this error with their old frames. References from an earlier
    // getStackTrace belong to the old Trace and last only as long as it does.
    auto t = std::make_shared<Trace>();
    t->frames = std::move(frames);
    // Uses up the flag, so getStackTrace returns these frames without a lookup, even when the list
    // is empty.
    std::call_once(t->resolved, [] {});
    trace_ = std::move(t);
}

std::string outOfBoundsMessage(int64_t index, int64_t length) {
    return "Index " + std::to_string(index) + " out of bounds for length " + std::to_string(length);
}

ErrorReport ErrorReport::of(const Throwable& t) {
    return ErrorReport{t.typeName(), t.getMessage(), t.getStackTrace()};
}

ErrorReport ErrorReport::of(std::exception_ptr e) {
    try {
        // The pointer must not be null: rethrowing a null exception_ptr is undefined. Throwable is
        // caught ahead of std::exception, its base, or its frames would be lost.
        std::rethrow_exception(e);
    } catch (const Throwable& t) {
        return of(t);
    } catch (const std::exception& x) {
        std::string type = baseName(boost::core::demangle(typeid(x).name()));
        // Keeps the last scope only: "std::runtime_error" becomes "runtime_error".
        type = splitScopes(type).back();
        return ErrorReport{type, std::string(x.what()), {}};
    } catch (...) {
        return ErrorReport{"unknown exception", std::nullopt, {}};
    }
}

std::string ErrorReport::text() const {
    std::string s = typeName + " " + (message ? *message : std::string("null")) + "\n";
    for (const StackFrame& f : frames) {
        s += "    at " + f.className + "." + f.methodName + "(" + (f.fileName ? *f.fileName : std::string("null")) +
             ":" + std::to_string(f.lineNumber) + ")\n";
    }
    return s;
}

void printUncaught(const char* where, std::exception_ptr e) noexcept {
    try {
        // The whole text is built before anything is written, so a failure while building it
        // leaves no half-printed report ahead of the fallback.
        const std::string line = std::string("Exception in ") + where + ": " + ErrorReport::of(e).text();
        std::fputs(line.c_str(), stderr);
    } catch (...) {
        // Describing it failed too (out of memory): say at least where, allocating nothing.
        std::fputs("Exception in ", stderr);
        std::fputs(where, stderr);
        std::fputs(" that could not be described\n", stderr);
    }
    std::fflush(stderr);
}

}  // namespace zarnv2
