/*
 * Keeps the entries to play in v and shows them in a list view, where buttons and the Delete key
 * edit them and a double click starts playback at a row. v holds the play order while the model
 * holds a copy for painting, so an edit ends in setListData() to bring the two together. remove(),
 * up() and down() also shift the player's currentIndex, so that it goes on naming the same entry
 * when others move around it. Resetting the model drops the selection, which is why up() and
 * down() read it first and set it again last.
 */
#include "player/Playlist.h"

#include "platform/Thread.h"
#include "player/PlayThread.h"
#include "player/PlayerParent.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"
#include "ui/GridRowLayout.h"
#include "ui/OuterFrame.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zarnv2 {

namespace {

// Outer frames: the dialog's top edge lies on the main window's frame top + 260.
constexpr int DOCK_OFFSET = 260;
constexpr int WIDTH = 410;
constexpr int HEIGHT = 400;
constexpr int BUTTONS_HEIGHT = 50;
constexpr int DOCK_PERIOD_MS = 100;
constexpr int DOUBLE_CLICK_PAUSE_MS = 200;

QPushButton* button(const char* text) { return new QPushButton(text); }

}  // namespace

Playlist::Playlist(PlayerParent* parent) : QDialog(nullptr), parent(parent) {
    setWindowTitle("Playlist");
    setModal(false);
    new OuterFrame(this, {WIDTH, HEIGHT});  // also makes it not resizable
    // Placed once here, so that the first position does not wait for the timer's first 100 ms.
    dock();
    // The dialog is placed on the GUI thread, as every widget change is; a
    // timer there does what a thread sleeping 100 ms would have to post anyway.
    connect(&docking_, &QTimer::timeout, this, [this] { dock(); });
    docking_.start(DOCK_PERIOD_MS);

    add_ = button("Add...");
    remove_ = button("Del");
    up_ = button("Up");
    down_ = button("Down");
    for (QPushButton* b : {add_, remove_, up_, down_}) {
        connect(b, &QPushButton::clicked, this, [this, b] { actionPerformed(b); });
    }
    last = button("");
    next = button("");
    // These two stay out of the grid row, so the dialog is made their parent to own them; hidden,
    // they cover nothing.
    last->setParent(this);
    next->setParent(this);
    last->hide();
    next->hide();
    repeat = new JRepeatButton();
    rien = button("");
    rien->setEnabled(false);

    buttons = new QWidget();
    buttons->setFixedHeight(BUTTONS_HEIGHT);  // as wide as the dialog's client area
    auto* grid = new GridRowLayout(buttons);
    // The element type is spelled out because repeat is a JRepeatButton*, and mixed pointer types
    // would not deduce to one list type.
    for (QPushButton* b : std::initializer_list<QPushButton*>{add_, remove_, up_, down_, repeat, rien}) {
        grid->addWidget(b);
    }

    l = new QListView();
    l->setModel(&model_);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* renderer = new ZarnCellRenderer(parent);
    renderer->setParent(l);  // the view does not own its delegate
    l->setItemDelegate(renderer);
    auto* doubleClick = new DoubleClickListener(parent);
    doubleClick->setParent(l);
    l->viewport()->installEventFilter(doubleClick);
    sp = l;
    // The list takes all of the client area below the buttons, however much
    // of the dialog's 400 pixels the window manager's frame leaves, so that no
    // empty band opens between them.
    sp->setMinimumSize(0, 0);
    sp->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    main = new QWidget(this);
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buttons);
    layout->addWidget(sp, 1);
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(main);

    // Key presses reach the list itself but mouse events reach its viewport, hence this second
    // filter on a different object.
    l->installEventFilter(this);
}

// A window's position is its frame's: both the main window's and the dialog's.
void Playlist::dock() { move(parent->framePosition() + QPoint(0, DOCK_OFFSET)); }

// The huge value for an empty selection makes down() return at its bounds check, since no row
// count comes near it.
int Playlist::max(const std::vector<int>& a) { return a.empty() ? 1000000000 : *std::max_element(a.begin(), a.end()); }

int Playlist::min(const std::vector<int>& a) { return a.empty() ? 0 : *std::min_element(a.begin(), a.end()); }

void Playlist::repaintScroll() {
    model_.setListData(v.toVector());
    l->viewport()->update();
    sp->update();
}

// The selection model promises no order, so the rows are sorted here: remove() searches them by
// bisection, and up() and down() depend on the order for their swaps.
std::vector<int> Playlist::getSelectedIndices() const {
    std::vector<int> rows;
    for (const QModelIndex& i : l->selectionModel()->selectedIndexes()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the whole selection. Rows the model does not have give an invalid index and are
// skipped, so the model must already hold the new order when this is called.
void Playlist::setSelectedIndices(const std::vector<int>& rows) {
    QItemSelection selection;
    for (const int r : rows) {
        const QModelIndex i = model_.index(r);
        if (i.isValid()) selection.select(i, i);
    }
    l->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void Playlist::actionPerformed(QObject* source) {
    if (source == add_) {
        add();
    } else if (source == remove_) {
        remove();
    } else if (source == up_) {
        up();
    } else if (source == down_) {
        down();
    }
}

// An empty choice leaves the list and the remembered directory alone. The count text is renewed
// only while the player is stopped.
void Playlist::add() {
    ZarnV2Player* player = parent->player;
    const std::vector<File> chosen = FileChooser::open(
        {this, "Open a ZarnV2 File", parent->getRoot(), ZarnV2FileFilter(), true}, FileChooser::Kept::Path);
    if (!chosen.empty()) {
        parent->setRoot(ZarnFile(chosen.front()).getDirectory());
        // Tested before the entries go in: the first ones to arrive turn the transport buttons on,
        // and with a list already filled they are left as they are.
        if (v.isEmpty()) {
            player->play->setEnabled(true);
            player->last->setEnabled(true);
            player->next->setEnabled(true);
        }
        for (const File& f : chosen) v.add(ZarnFile(f));
        model_.setListData(v.toVector());
    }
    if (player->t->stopped) player->initLabel();
}

void Playlist::remove() {
    ZarnV2Player* player = parent->player;
    const std::vector<int> selected = getSelectedIndices();
    // Runs from the last row to the first, so a removal shifts only rows already visited and the
    // selected numbers stay right for the rest.
    for (int i = v.size() - 1; i >= 0; --i) {
        if (!std::binary_search(selected.begin(), selected.end(), i)) continue;
        if (i == player->currentIndex && !player->t->stopped) continue;  // the playing entry stays
        v.remove(i);
        // An entry gone from before the current one moves it down by one. With currentIndex 3 and
        // rows 1 and 4 selected, removing 4 changes nothing and removing 1 makes it 2.
        if (i < player->currentIndex) player->currentIndex -= 1;
    }
    model_.setListData(v.toVector());
    if (v.isEmpty()) {
        player->play->setEnabled(false);
        player->last->setEnabled(false);
        player->next->setEnabled(false);
    }
    if (player->t->stopped) player->initLabel();
}

// Moves the selected rows up one place, or none of them if the first row is among them, so that
// the selection keeps its shape.
void Playlist::up() {
    std::vector<int> sel = getSelectedIndices();
    if (sel.empty() || min(sel) == 0) return;
    ZarnV2Player* player = parent->player;
    // Ascending order lets a block move as one: with C and D selected in A B C D, the swaps give A
    // C B D, then A C D B. If B is current, its index goes from 1 to 2 and then 3, following it
    // past the block.
    for (const int s : sel) {
        v.swap(s - 1, s);
        if (s - 1 == player->currentIndex) {
            player->currentIndex += 1;
        } else if (s == player->currentIndex) {
            player->currentIndex -= 1;
        }
    }
    model_.setListData(v.toVector());
    for (int& s : sel) s -= 1;
    // The model reset has cleared the selection; selecting the shifted rows lets repeated clicks
    // carry the same entries further.
    setSelectedIndices(sel);
}

void Playlist::down() {
    std::vector<int> sel = getSelectedIndices();
    if (max(sel) >= v.size() - 1) return;
    ZarnV2Player* player = parent->player;
    // Descending, the mirror of up(): with A and B selected in A B C, the swaps give A C B, then C
    // A B. Ascending swaps would carry A past B instead of moving both.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        const int s = *it;
        v.swap(s, s + 1);
        if (s + 1 == player->currentIndex) {
            player->currentIndex -= 1;
        } else if (s == player->currentIndex) {
            player->currentIndex += 1;
        }
    }
    model_.setListData(v.toVector());
    for (int& s : sel) s += 1;
    setSelectedIndices(sel);
}

// The player's button uses its own text as the record of whether the dialog shows, so hiding the
// dialog from here must also put back "Edit"; otherwise the next click would hide it again.
void Playlist::windowClosing() {
    setVisible(false);
    parent->player->open->setText("Edit");
}

void Playlist::closeEvent(QCloseEvent* event) {
    event->ignore();  // closing by the frame does nothing by itself
    windowClosing();
}

// Escape closes a dialog without a close event: the same step as the close box.
void Playlist::reject() { windowClosing(); }

void Playlist::keyPressed(int keyCode) {
    if (keyCode == Qt::Key_Delete) remove();
}

// The key is looked at but not consumed here: the base class decides, so the list still gets its
// own navigation keys.
bool Playlist::eventFilter(QObject* watched, QEvent* event) {
    if (watched == l && event->type() == QEvent::KeyPress) keyPressed(static_cast<QKeyEvent*>(event)->key());
    return QDialog::eventFilter(watched, event);
}

int Playlist::Entries::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

// No role yields anything, because the renderer takes the entry itself through at() instead of
// asking for display data.
QVariant Playlist::Entries::data(const QModelIndex&, int) const { return {}; }

void Playlist::Entries::setListData(std::vector<ZarnFile> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

ZarnCellRenderer::Row ZarnCellRenderer::getListCellRendererComponent(const ZarnFile& value, int index,
                                                                     bool isSelected) const {
    Row row;
    row.text = QString::number(index + 1) + " - " + QString::fromStdString(value.toString());
    row.background = isSelected ? QColor(192, 192, 192) : QColor(255, 255, 255);
    row.foreground = index == parent->player->currentIndex ? QColor(0, 0, 0) : QColor(128, 128, 128);
    return row;
}

void ZarnCellRenderer::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast is unchecked, so this delegate may only serve a view whose model is a
    // Playlist::Entries.
    const auto* entries = static_cast<const Playlist::Entries*>(index.model());
    const Row row = getListCellRendererComponent(entries->at(index.row()), index.row(),
                                                 option.state.testFlag(QStyle::State_Selected));
    painter->fillRect(option.rect, row.background);
    painter->setPen(row.foreground);
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, row.text);
}

QSize ZarnCellRenderer::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Two pixels more than the font's height: a 16-pixel font gives rows of 18.
    return {option.rect.width(), option.fontMetrics.height() + 2};
}

bool DoubleClickListener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The filter sits on the viewport, whose parent is the list view.
        auto* list = qobject_cast<QListView*>(watched->parent());
        if (list != nullptr) mouseClicked(list, static_cast<QMouseEvent*>(event)->position().toPoint(), 2);
    }
    return QObject::eventFilter(watched, event);
}

// Runs in a fixed order: end the old playback, set the buttons, then put the index in place before
// the new thread is created, as that is the entry it is to play.
void DoubleClickListener::mouseClicked(QListView* list, QPoint at, int clickCount) {
    if (clickCount != 2) return;
    const int rows = list->model()->rowCount();
    if (rows == 0) return;
    // A point below the last row names the last row: the list's row at a
    // point is the nearest one, so a double click under the entries plays the
    // last of them.
    const QModelIndex hit = list->indexAt(at);
    const int row = hit.isValid() ? hit.row() : rows - 1;
    ZarnV2Player* player = parent->player;
    if (!player->t->stopped) {
        player->t->stop(0);
        Thread::sleep(DOUBLE_CLICK_PAUSE_MS);  // gives it time to end and reset
    }
    // False means playing, not paused. It is set before the new thread exists, because that thread
    // reads the same flag as its pause signal.
    player->play->setPlay(false);
    player->stop->setEnabled(true);
    std::lock_guard<std::mutex> lock(player->playbackLock);  // the old thread leaves the index alone now
    player->currentIndex = row;
    player->t = PlayThread::create(parent, false);
}

}  // namespace zarnv2
