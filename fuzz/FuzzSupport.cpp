#include "FuzzSupport.h"

#include "platform/FileStreams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace zarnv2::fuzz {

namespace {

std::string& scratchPath() {
    static std::string path;
    return path;
}

void removeScratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratchPath(), ec);
}

// libFuzzer opens the paths of its arguments after this process has moved to
// its scratch folder: relative ones are made absolute first.
void absolutePaths(int argc, char** argv) {
    static const std::string valued[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string prefix;
        if (!arg.empty() && arg[0] == '-') {
            for (const std::string& v : valued) {
                if (arg.rfind(v, 0) == 0) prefix = v;
            }
            if (prefix.empty()) continue;
            arg.erase(0, prefix.size());
        }
        if (arg.empty() || arg[0] == '/') continue;
        // A prefix such as "out/crash-" keeps its unfinished last part.
        std::string absolute = std::filesystem::absolute(arg).string();
        if (arg.back() == '/' && absolute.back() != '/') absolute += '/';
        argv[i] = strdup((prefix + absolute).c_str());  // lives as long as the process
    }
}

// A memory file system where there is one: rewriting a file on ext4 waits
// for the disk at every close, which would make the disk the fuzzer's pace.
std::filesystem::path scratchParent() {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
}

}  // namespace

void fail(const std::string& what) {
    std::fprintf(stderr, "\n==FINDING== %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void unexpected(std::exception_ptr e) { fail("unexpected failure: " + ErrorReport::of(e).text()); }

namespace {

size_t openFileCount() {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::end(it);
         it.increment(ec)) {
        ++n;
    }
    return n;
}

}  // namespace

OpenFiles::OpenFiles() : before_(openFileCount()) {}

OpenFiles::~OpenFiles() {
    const size_t after = openFileCount();
    if (after != before_) fail(std::to_string(after - before_) + " files left open");
}

const std::string& scratch() { return scratchPath(); }

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    FUZZ_CHECK(out.good(), "cannot write " + path);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& data) { writeFile(path, data.data(), data.size()); }

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zarnv2::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace zarnv2::fuzz;
    absolutePaths(*argc, *argv);
    std::string dir = (scratchParent() / "zarnv2-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) fail("cannot make a scratch folder in " + dir);
    scratchPath() = dir + "/";
    std::atexit(removeScratch);
    return 0;
}
