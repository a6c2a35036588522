/*
 * Tests extension filtering, the replaceable current chooser and the Qt file dialog. The dialog
 * tests go through a helper that queues a timer callback and then calls showOpenDialog, which
 * blocks in the dialog's own event loop until the dialog closes. The callback finds the open
 * dialog and hands it to the test's lambda, which inspects it and then accepts or rejects it.
 * Without that last step showOpenDialog would not return and the test would hang.
 */
#include "ui/FileChooser.h"

#include "support/AnsweringFileChooser.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// Runs `answer` on the chooser's dialog once it is open.
std::vector<File> showAndAnswer(const FileChooser::Request& r, std::function<void(QFileDialog*)> answer) {
    bool answered = false;
    std::function<void()> poll;
    // The lambda reschedules itself every 10 ms until a modal file dialog is active. It holds
    // `poll`, `answered` and `answer` by reference, so these must outlive any pending timer.
    poll = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QTimer::singleShot(10, poll);
            return;
        }
        answered = true;
        answer(dialog);
    };
    // A zero delay still waits for an event loop, so the first poll runs inside showOpenDialog,
    // not here.
    QTimer::singleShot(0, poll);
    std::vector<File> chosen = QtFileChooser().showOpenDialog(r);
    // Catches a chooser that returns without opening a dialog, which would otherwise look like a
    // cancelled one.
    EXPECT_TRUE(answered);
    return chosen;
}

FileChooser::Request request(const TempDir& dir, bool multi = false) {
    return {nullptr, "Open a ZarnV2 File", dir.path() + "/", FileFilter("ZarnV2 Files", {"zarnv2"}), multi};
}

}  // namespace

TEST(FileFilter, AcceptsDirectoriesAndItsExtensionsInAnyCase) {
    TempDir dir;
    const FileFilter audio("Audio Files", {"wav", "mp3"});
    EXPECT_EQ(audio.getDescription(), "Audio Files");
    // Only the last extension counts, so "e.wav.txt" is refused. "wav" has no dot and "f." has
    // nothing after it, so neither matches.
    const struct {
        std::string path;
        bool accepted;
    } cases[] = {
        {dir.path(), true},           {dir.file("a.wav"), true},     {dir.file("b.MP3"), true},
        {dir.file("c.Wav"), true},    {dir.file("d.zarnv2"), false}, {dir.file("wav"), false},
        {dir.file("e.wav.txt"), false}, {dir.file("f."), false},
    };
    for (const auto& c : cases) EXPECT_EQ(audio.accept(File(c.path)), c.accepted) << c.path;
}

TEST(FileChooser, InstalledChooserAnswersUntilRemoved) {
    FileChooser* before = &FileChooser::current();
    {
        // The inner block ends this object's life before the checks below, which expect the Qt
        // chooser to be back.
        ScopedFileChooser chooser;
        EXPECT_NE(&FileChooser::current(), before);
        chooser.answer("/x/y.zarnv2");
        const auto chosen = FileChooser::current().showOpenDialog({nullptr, "t", std::nullopt, FileFilter("d", {}), false});
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0].getPath(), "/x/y.zarnv2");
        // An answer is used up by one call, so the second gets an empty result.
        EXPECT_TRUE(FileChooser::current().showOpenDialog({nullptr, "t", std::nullopt, FileFilter("d", {}), false}).empty());
    }
    EXPECT_NE(dynamic_cast<QtFileChooser*>(&FileChooser::current()), nullptr);
    // Installing null hands back the chooser in use and still leaves a Qt chooser as the current
    // one.
    const auto previous = FileChooser::install(nullptr);
    EXPECT_NE(dynamic_cast<QtFileChooser*>(previous.get()), nullptr);
    EXPECT_NE(dynamic_cast<QtFileChooser*>(&FileChooser::current()), nullptr);
}

TEST(QtFileChooser, DialogAsRequestedAndTheApprovedFile) {
    TempDir dir;
    writeBytes(dir.file("song.zarnv2"), {});
    const auto chosen = showAndAnswer(request(dir), [&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Open a ZarnV2 File");
        EXPECT_EQ(QDir(d->directory()).absolutePath().toStdString(), dir.path());
        EXPECT_EQ(d->nameFilters(), QStringList{"ZarnV2 Files (*.zarnv2)"});  // no filter for all files
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        d->selectFile(QString::fromStdString(dir.file("song.zarnv2")));
        // QFileDialog::accept is protected, so the call goes through the public QDialog one; being
        // virtual, it still runs the file dialog's version.
        static_cast<QDialog*>(d)->accept();  // the "Open" button
    });
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].getPath(), dir.file("song.zarnv2"));
}

TEST(QtFileChooser, CancelGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(showAndAnswer(request(dir), [](QFileDialog* d) { d->reject(); }).empty());
}

TEST(QtFileChooser, MultipleSelection) {
    TempDir dir;
    writeBytes(dir.file("a.zarnv2"), {});
    writeBytes(dir.file("b.zarnv2"), {});
    const auto chosen = showAndAnswer(request(dir, true), [&](QFileDialog* d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        // Each name is quoted, as the dialog's name field holds several files, and is relative to
        // the directory it shows.
        d->selectFile("\"a.zarnv2\" \"b.zarnv2\"");
        static_cast<QDialog*>(d)->accept();  // the "Open" button
    });
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].getPath(), dir.file("a.zarnv2"));
    EXPECT_EQ(chosen[1].getPath(), dir.file("b.zarnv2"));
}

TEST(QtFileChooser, StartsAtHomeWithoutADirectory) {
    TempDir dir;
    FileChooser::Request r = request(dir);
    // Each pass overwrites the directory set by request(), and both are expected to open at the
    // home directory.
    for (const std::optional<std::string>& start : {std::optional<std::string>(), std::optional<std::string>("")}) {
        r.directory = start;
        showAndAnswer(r, [](QFileDialog* d) {
            EXPECT_EQ(QDir(d->directory()).absolutePath(), QDir::homePath());
            d->reject();
        });
    }
}

TEST(QtFileChooser, ListsDirectoriesAndMatchingFilesInAnyCase) {
    TempDir dir;
    for (const char* name : {"a.zarnv2", "B.ZARNV2", "c.wav", "d.zarnv2.wav"}) writeBytes(dir.file(name), {});
    std::filesystem::create_directory(dir.file("sub"));
    QStringList shown;
    showAndAnswer(request(dir), [&](QFileDialog* d) {
        auto* model = d->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex root = model->index(QString::fromStdString(dir.path()));
        // The model lists directories in the background. Three rows are expected: two matching
        // files and "sub".
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) >= 3; }, 5000));
        QTest::qWait(100);  // the rest of the listing, if any
        for (int i = 0; i < model->rowCount(root); ++i) {
            const QModelIndex row = model->index(i, 0, root);
            // The model can keep filtered files as disabled rows, so only enabled ones count as
            // shown.
            if (model->flags(row) & Qt::ItemIsEnabled) shown << model->fileName(row);
        }
        d->reject();
    });
    // The default sort is case-sensitive and puts capitals first, hence "B.ZARNV2" before
    // "a.zarnv2".
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"B.ZARNV2", "a.zarnv2", "sub"}));
}
