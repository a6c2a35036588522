/*
 * Runs an open dialog through whichever chooser is installed and drops the files whose kept part
 * the settings file could not store on one line. The static open is the entry point: it asks the
 * current chooser, filters the answer, names the refused files in a warning and returns the rest.
 * The installed chooser is one shared static without a lock, so replacing and using it belong on
 * one thread.
 */
#include "ui/FileChooser.h"

#include "codec/ZarnFile.h"
#include "jobs/FileNames.h"
#include "jobs/Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>

namespace zarnv2 {

bool FileFilter::accept(const File& f) const {
    if (f.isDirectory()) return true;
    const std::string ext = FileNames::getExtension(&f);
    return std::find(extensions_.begin(), extensions_.end(), ext) != extensions_.end();
}

namespace {
// Built on the first call and returned by reference, so that install can put another chooser in
// the same slot.
std::shared_ptr<FileChooser>& installed() {
    static std::shared_ptr<FileChooser> chooser = std::make_shared<QtFileChooser>();
    return chooser;
}
}  // namespace

FileChooser& FileChooser::current() { return *installed(); }

namespace {

// The path on one line of the message, its line breaks shown as signs.
QString shown(const std::string& path) {
    QString text = QString::fromStdString(path);
    // The pair goes first, or a "\r\n" would show as two signs.
    text.replace("\r\n", "\u21b5").replace('\n', QChar(0x21b5)).replace('\r', QChar(0x21b5));
    return text;
}

}  // namespace

std::vector<File> FileChooser::open(const Request& request, Kept kept) {
    std::vector<File> chosen = current().showOpenDialog(request);
    QStringList refused;
    std::erase_if(chosen, [&](const File& f) {
        // For a folder only the directory part counts: a break in the file name alone does not
        // refuse the file.
        const bool refuse = !Settings::fitsOnALine(kept == Kept::Path ? f.getPath() : ZarnFile(f).getDirectory());
        if (refuse) refused << shown(f.getPath());
        return refuse;
    });
    if (!refused.isEmpty()) {
        const QString what = kept == Kept::Path ? "Not added, as the settings file \"%1\" cannot keep a path that holds a line break:"
                                                : "Not opened, as the settings file \"%1\" cannot keep a folder whose path holds a line break:";
        // The settings file's name goes in before the paths are joined on, so a "%1" inside a path
        // stays as it is.
        QMessageBox::warning(request.parent, QString::fromStdString(request.title),
                             what.arg(Settings::FILE_NAME) + "\n\n" + refused.join('\n'));
    }
    return chosen;
}

std::shared_ptr<FileChooser> FileChooser::install(std::shared_ptr<FileChooser> chooser) {
    // The copy keeps the replaced chooser alive for the caller, who can hand it back to install
    // later.
    std::shared_ptr<FileChooser> previous = installed();
    installed() = chooser ? std::move(chooser) : std::make_shared<QtFileChooser>();
    return previous;
}

std::vector<File> QtFileChooser::showOpenDialog(const Request& request) {
    const QString start = request.directory && !request.directory->empty()
                              ? QString::fromStdString(*request.directory)
                              : QDir::homePath();
    QFileDialog dialog(request.parent, QString::fromStdString(request.title), start);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // One name filter and no other: the dialog offers no "all files" entry.
    // Its patterns match without regard to letter case, as accept does.
    QStringList patterns;
    for (const std::string& ext : request.filter.getExtensions()) patterns << "*." + QString::fromStdString(ext);
    dialog.setNameFilter(QString::fromStdString(request.filter.getDescription()) + " (" + patterns.join(' ') + ")");
    dialog.setWindowModality(Qt::WindowModal);
    std::vector<File> chosen;
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& path : dialog.selectedFiles()) chosen.emplace_back(path.toStdString());
    return chosen;
}

}  // namespace zarnv2
