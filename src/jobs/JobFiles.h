#pragma once
// The files that the program's encode and decode jobs read and write. A job
// claims its input and its output when it is made, before it touches either,
// and gives them back when it ends: no job writes a file that another job
// reads or writes, nor reads one that another job writes. A file is the
// same file under another name too (a relative path, a symbolic or hard
// link). Shared by every window of the process.

#include "platform/File.h"

#include <cstdint>
#include <exception>

namespace zarnv2 {

class JobFiles {
public:
    // A job's hold on its files, or the reason it may not have them.
    class Claim {
    public:
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&&) = delete;
        Claim(const Claim&) = delete;
        ~Claim() { release(); }

        // Throws the refusal (an IOException that names the file), if any.
        void check() const;
        // Gives the files back; nothing when refused or given back already.
        void release();

    private:
        friend class JobFiles;
        explicit Claim(uint64_t id) : id_(id) {}
        explicit Claim(std::exception_ptr refusal) : refusal_(std::move(refusal)) {}
        uint64_t id_ = 0;  // 0: holds nothing
        std::exception_ptr refusal_;
    };

    // Claims `in` to read and `out` to write; refused when another job
    // writes `in`, or reads or writes `out`, or when both are one file.
    static Claim claim(const File& in, const File& out);
};

}  // namespace zarnv2
