#include "jobs/JobFiles.h"

#include "platform/Throwable.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zarnv2 {

namespace {

// A file as the jobs compare it: its absolute path with links resolved as far
// as the file system has them.
std::string identity(const File& f) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(f.getPath(), ec);
    if (ec) return f.getPath();
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal().string() : resolved.string();
}

// The same path, or two existing names of one file (hard links).
bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

struct Held {
    uint64_t id;
    std::string in, out;
};

struct Registry {
    std::mutex m;
    std::vector<Held> held;
    uint64_t lastId = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Why a job may not read `in` and write `out` beside what is held; empty when it may.
std::string conflict(const std::vector<Held>& held, const File& in, const std::string& inId, const File& out,
                     const std::string& outId) {
    if (sameFile(outId, inId)) return out.getPath() + " is both the input and the output";
    for (const Held& h : held) {
        if (sameFile(outId, h.out)) return out.getPath() + " is being written by another job";
        if (sameFile(outId, h.in)) return out.getPath() + " is being read by another job";
        if (sameFile(inId, h.out)) return in.getPath() + " is being written by another job";
    }
    return {};
}

}  // namespace

JobFiles::Claim::Claim(Claim&& other) noexcept
    : id_(std::exchange(other.id_, 0)), refusal_(std::move(other.refusal_)) {}

void JobFiles::Claim::check() const {
    if (refusal_) std::rethrow_exception(refusal_);
}

void JobFiles::Claim::release() {
    if (id_ == 0) return;
    Registry& r = registry();
    std::lock_guard lock(r.m);
    std::erase_if(r.held, [this](const Held& h) { return h.id == id_; });
    id_ = 0;
}

JobFiles::Claim JobFiles::claim(const File& in, const File& out) {
    const std::string inId = identity(in), outId = identity(out);
    Registry& r = registry();
    std::lock_guard lock(r.m);
    const std::string why = conflict(r.held, in, inId, out, outId);
    if (!why.empty()) return Claim(std::make_exception_ptr(IOException(why)));
    r.held.push_back({++r.lastId, inId, outId});
    return Claim(r.lastId);
}

}  // namespace zarnv2
