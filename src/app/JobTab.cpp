/*
 * Gives a job tab its widgets, its layout and the switch between idle and running. A derived tab's
 * constructor calls layOut, which wires the buttons to actionPerformed and creates the report.
 * From there a press leads to openFile, startJob or stopJob, which the derived tab supplies, and
 * the report's callback leads back to idle. The start button's text is the state: there is no
 * separate running flag.
 */
#include "app/JobTab.h"

#include "app/ZarnV2.h"
#include "codec/ZarnFile.h"
#include "ui/BarJobReport.h"
#include "ui/BorderPanel.h"
#include "ui/FileChooser.h"
#include "ui/JZarnProgressBar.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace zarnv2 {

namespace {

QScrollArea* labelPane(QLabel* label) {
    auto* pane = new QScrollArea();
    pane->setWidget(label);
    pane->setWidgetResizable(true);
    // With a fixed size, a long path scrolls inside the pane and does not widen the tab.
    pane->setFixedSize(300, 50);
    return pane;
}

}  // namespace

JobTab::JobTab(ZarnV2* parent, const char* startText) : parent(parent), startText_(startText) {
    l1 = new QLabel("No file loaded...");
    l2 = new QLabel("");
    sp1 = labelPane(l1);
    sp2 = labelPane(l2);
    open = tabButton("Open...", true);
    save = tabButton("Save...", false);
}

JobTab::~JobTab() = default;

QPushButton* JobTab::tabButton(const char* text, bool enabled) {
    auto* b = new QPushButton(text);
    b->setFixedSize(100, 50);
    b->setEnabled(enabled);
    return b;
}

void JobTab::layOut(QPushButton* start, JZarnProgressBar* bar, QWidget* choice) {
    // Both pointers are null until here, and actionPerformed and idle depend on them.
    start_ = start;
    bar_ = bar;
    bar->setFixedSize(300, 50);
    p1 = westEast(new QWidget(), sp1, open);
    p2 = westEast(new QWidget(), sp2, save);
    // Without a choice, an empty widget keeps p3 in its place above the progress row.
    p3 = choice != nullptr ? westEast(new QWidget(), choice, nullptr) : new QWidget();
    p4 = westEast(new QWidget(), bar, start);
    p5 = northSouth(new QWidget(), p1, p2);
    p6 = northSouth(new QWidget(), p3, p4);
    northSouth(this, p5, p6);
    resize(400, 200);

    for (QPushButton* b : {open, save, start}) {
        connect(b, &QPushButton::clicked, this, [this, b] { actionPerformed(b); });
    }
    // idle is virtual, so the callback runs the derived tab's version if it has one.
    report_ = std::make_shared<BarJobReport>(this, bar, [this] { idle(); });
}

void JobTab::actionPerformed(QObject* source) {
    if (source == open) {
        openFile();
    } else if (source == start_) {
        // The press acts on the text the button has now.
        if (start_->text() == startText_) {
            // The tab is switched to running before startJob, so the input cannot be changed
            // through "Open..." meanwhile and the next press reads "Cancel". If startJob ends in
            // idle at once, the idle state is the one that stays.
            open->setEnabled(false);
            save->setEnabled(false);
            start_->setText("Cancel");
            startJob();
        } else if (start_->text() == "Cancel") {
            stopJob();
        }
    }
    // "Save..." does nothing: it is never enabled.
}

std::optional<File> JobTab::choose(const char* title, const FileFilter& filter) {
    const std::vector<File> chosen =
        FileChooser::open({this, title, parent->getRoot(), filter, false}, FileChooser::Kept::Folder);
    // A cancelled dialog returns here, before setRoot, so the default directory stays as it was.
    if (chosen.empty()) return std::nullopt;
    parent->setRoot(ZarnFile(chosen.front()).getDirectory());
    return chosen.front();
}

// Restoring the start text is what makes the next press start a job again. "Save..." is left
// disabled, as it was built.
void JobTab::idle() {
    open->setEnabled(true);
    start_->setText(startText_);
    bar_->setVal(0);
}

}  // namespace zarnv2
