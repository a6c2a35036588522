#pragma once
// A file chooser for tests: records each request and gives the next queued
// answer (no answer left: the user cancels). Installed for its lifetime.

#include "ui/FileChooser.h"

#include <deque>
#include <memory>
#include <vector>

namespace zarnv2::test {

class AnsweringFileChooser : public FileChooser {
public:
    std::vector<File> showOpenDialog(const Request& request) override {
        requests.push_back(request);
        if (answers.empty()) return {};
        std::vector<File> next = answers.front();
        answers.pop_front();
        return next;
    }

    std::vector<Request> requests;
    std::deque<std::vector<File>> answers;
};

// Puts an AnsweringFileChooser in use until the scope ends.
class ScopedFileChooser {
public:
    ScopedFileChooser() : chooser_(std::make_shared<AnsweringFileChooser>()), previous_(FileChooser::install(chooser_)) {}
    ~ScopedFileChooser() { FileChooser::install(previous_); }
    ScopedFileChooser(const ScopedFileChooser&) = delete;
    ScopedFileChooser& operator=(const ScopedFileChooser&) = delete;

    AnsweringFileChooser* operator->() { return chooser_.get(); }
    // The next dialog approves `path`; an empty path cancels it.
    void answer(const std::string& path) {
        chooser_->answers.push_back(path.empty() ? std::vector<File>{} : std::vector<File>{File(path)});
    }

private:
    std::shared_ptr<AnsweringFileChooser> chooser_;
    std::shared_ptr<FileChooser> previous_;
};

}  // namespace zarnv2::test
