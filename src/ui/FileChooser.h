#pragma once
// The open dialogs of the tabs and the playlist. They go through this small
// interface so that tests can answer them; the program uses QFileDialog.

#include "platform/File.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace zarnv2 {

// The chooser's one filter: directories, and files whose lower-cased
// extension (FileNames::getExtension) is one of the list.
class FileFilter {
public:
    FileFilter(std::string description, std::vector<std::string> extensions)
        : description_(std::move(description)), extensions_(std::move(extensions)) {}

    const std::string& getDescription() const { return description_; }
    const std::vector<std::string>& getExtensions() const { return extensions_; }
    bool accept(const File& f) const;

private:
    std::string description_;
    std::vector<std::string> extensions_;
};

class FileChooser {
public:
    struct Request {
        QWidget* parent = nullptr;             // the dialog is modal over it
        std::string title;
        std::optional<std::string> directory;  // where it starts; absent or "": the platform's default
        FileFilter filter;                     // the only one: no filter for all files
        bool multiSelection = false;
    };

    virtual ~FileChooser() = default;
    // The approved files (at most one without multiSelection); none when the
    // user cancels or closes the dialog.
    virtual std::vector<File> showOpenDialog(const Request& request) = 0;

    // What the settings file keeps of a chosen file: the playlist its whole
    // path, the tabs its folder (the default directory).
    enum class Kept { Path, Folder };
    // The current chooser's approved files less those whose kept part holds a
    // line break (the settings file could not read it back as one line); those
    // are named in a message over the request's parent. GUI thread.
    static std::vector<File> open(const Request& request, Kept kept);

    // The chooser in use: a QtFileChooser unless another one was installed.
    static FileChooser& current();
    // Puts `chooser` in use (nullptr brings the default back); returns the one
    // it replaces. For tests; call on the GUI thread.
    static std::shared_ptr<FileChooser> install(std::shared_ptr<FileChooser> chooser);
};

class QtFileChooser : public FileChooser {
public:
    std::vector<File> showOpenDialog(const Request& request) override;
};

}  // namespace zarnv2
