/*
 * Announces a new version twice: first through the base class, then in a modal window holding a
 * bold message, a link and an OK button. The window's fixed wording comes from ResourceStrings by
 * key, while the version comes from the caller. The call blocks until the window is closed.
 */
#include "app/CurrentVersionWindow.h"

#include "app/ActiveURL.h"
#include "input/ResourceStrings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zarnv2 {

namespace {

QString text(const char* key) { return QString::fromStdString(ResourceStrings::get(key)); }

QLabel* plainLabel(const QString& s) {
    auto* label = new QLabel(s);
    // Keeps Qt from guessing the format: a text that looks like HTML is shown literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CurrentVersionWindow::CurrentVersionWindow(std::shared_ptr<BrowserLauncher> launcher)
    : launcher_(std::move(launcher)) {}

void CurrentVersionWindow::showNewVersion(const std::string& v) {
    // Comes first because exec below holds this call until the user closes the window.
    CurrentVersion::showNewVersion(v);

    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QLabel* l1 = plainLabel(text("NEW_VERSION") + " " + QString::fromStdString(v) + "!");
    QFont bold = l1->font();
    bold.setBold(true);
    l1->setFont(bold);
    QLabel* l2 = plainLabel(" ");
    auto* link = new ActiveURL(text("VISIT_SITE_FOR_DETAILS"), SITEURL, launcher_);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(link, 2, 0);
    // Takes the height of the blank label above the link, so the space below it matches.
    grid->setRowMinimumHeight(3, l2->sizeHint().height());  // the empty fourth row

    // Lives on the stack without a parent; the layout makes the panel and the buttons its
    // children, so they are deleted with it.
    QDialog window(nullptr);
    window.setModal(true);
    window.setWindowTitle(text("PLEXO_NEW_VERSION"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    auto* whole = new QVBoxLayout(&window);
    whole->addWidget(panel);
    whole->addWidget(buttons);
    window.exec();
}

}  // namespace zarnv2
