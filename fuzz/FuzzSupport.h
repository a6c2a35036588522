#pragma once
// What every fuzz target shares. Each target states its properties as checks:
// a check that does not hold, or a failure of a type the reader must never
// raise, aborts with a message, and libFuzzer keeps the input as a finding.
//
// Every target runs in a scratch folder of its own (the working directory,
// removed at exit), so that what the code writes by bare names lands there.
// The targets whose readers open files also check that none is left open.

#include "platform/Throwable.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace zarnv2::fuzz {

// Prints the broken property and aborts.
[[noreturn]] void fail(const std::string& what);

#define FUZZ_CHECK(cond, what)                                                                   \
    do {                                                                                         \
        if (!(cond)) ::zarnv2::fuzz::fail(std::string(__FILE__ ":") + std::to_string(__LINE__) + \
                                          ": " #cond ": " + (what));                             \
    } while (0)

// A failure that no reader may raise (a foreign exception, or one of ours of
// a type the caller does not expect) is a finding.
[[noreturn]] void unexpected(std::exception_ptr e);

template <typename T>
bool isA(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const T&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Runs f: true when it returns, false when it fails with one of the Allowed
// types; any other failure is a finding (so, with none allowed, every one).
template <typename... Allowed, typename F>
bool returns(F&& f) {
    try {
        f();
        return true;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if ((isA<Allowed>(e) || ...)) return false;
        unexpected(e);
    }
}

// Counts the process's open files over its lifetime: a reader that leaves a
// file open is a finding.
class OpenFiles {
public:
    OpenFiles();
    ~OpenFiles();
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;

private:
    size_t before_;
};

// The scratch folder, an absolute path ending in "/".
const std::string& scratch();

void writeFile(const std::string& path, const uint8_t* data, size_t size);
void writeFile(const std::string& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace zarnv2::fuzz
