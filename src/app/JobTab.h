#pragma once
// What the encoder and decoder tabs have alike: the input line with
// "Open...", the output line with "Save..." (never enabled), a row for the
// tab's own choice, and its progress bar with the button that starts the
// tab's job and reads "Cancel" while the job runs.
//
//   p5: p1 = input line  | Open...       p6: p3 = the tab's choice
//       p2 = output line | Save...           p4 = progress bar | start button

#include "platform/File.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zarnv2 {

class BarJobReport;
class FileFilter;
class JZarnProgressBar;
class ZarnV2;

class JobTab : public QWidget {
public:
    ~JobTab() override;

    // The handler of the three buttons.
    void actionPerformed(QObject* source);

    std::optional<File> f1;  // the chosen input
    std::optional<File> f2;  // the proposed output
    QLabel* l1;
    QLabel* l2;
    QScrollArea* sp1;
    QScrollArea* sp2;
    QPushButton* open;
    QPushButton* save;  // never enabled
    QWidget* p1;
    QWidget* p2;
    QWidget* p3;
    QWidget* p4;
    QWidget* p5;
    QWidget* p6;
    ZarnV2* parent;

protected:
    // `startText`: the start button's text while no job runs.
    JobTab(ZarnV2* parent, const char* startText);

    // A button of the tab, 100 x 50.
    static QPushButton* tabButton(const char* text, bool enabled);
    // Puts the tab's widgets into their panels and listens to its buttons;
    // `choice` may be nullptr. The constructor of the tab calls it once.
    void layOut(QPushButton* start, JZarnProgressBar* bar, QWidget* choice);
    // The file chosen in the open dialog, the window's default directory
    // then its folder; none when the dialog was cancelled.
    std::optional<File> choose(const char* title, const FileFilter& filter);

    // "Open...": the tab takes a file.
    virtual void openFile() = 0;
    // Starts the job once "Open..." and "Save..." are disabled and the start
    // button reads "Cancel"; its report is report_.
    virtual void startJob() = 0;
    // "Cancel": asks the running job to stop.
    virtual void stopJob() = 0;
    // Gives the tab back its idle state once a job has ended.
    virtual void idle();

    std::shared_ptr<BarJobReport> report_;

private:
    const char* startText_;
    QPushButton* start_ = nullptr;
    JZarnProgressBar* bar_ = nullptr;
};

}  // namespace zarnv2
