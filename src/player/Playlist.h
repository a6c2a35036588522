#pragma once
// The playlist dialog, kept docked under its main window: the entries to play,
// painted by ZarnCellRenderer, with Add, Del, Up, Down and the repeat button.
// A double click plays the clicked entry.

#include "codec/ZarnFile.h"
#include "platform/SynchronizedList.h"
#include "ui/FileChooser.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <QTimer>

#include <vector>

class QListView;
class QPushButton;

namespace zarnv2 {

class JRepeatButton;
class PlayerParent;

// The rows as the renderer paints them.
class ZarnCellRenderer : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Row {
        QString text;
        QColor background;
        QColor foreground;
    };

    explicit ZarnCellRenderer(PlayerParent* parent) : parent(parent) {}
    // "1 - " and the entry's text (its header is read again), light gray
    // behind a selected row, black text for the current entry, gray otherwise.
    Row getListCellRendererComponent(const ZarnFile& value, int index, bool isSelected) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    PlayerParent* parent;
};

// Double click on a row: stop what plays, then play that row.
class DoubleClickListener : public QObject {
    Q_OBJECT
public:
    explicit DoubleClickListener(PlayerParent* parent) : parent(parent) {}
    void mouseClicked(QListView* list, QPoint at, int clickCount);
    bool eventFilter(QObject* watched, QEvent* event) override;

    PlayerParent* parent;
};

class Playlist : public QDialog {
    Q_OBJECT
public:
    explicit Playlist(PlayerParent* parent);

    // The list shows the entries of v anew (its selection cleared), then repaints.
    // GUI thread; the playback thread posts it.
    void repaintScroll();
    void remove();
    void up();
    void down();
    void add();
    void actionPerformed(QObject* source);
    void windowClosing();
    void keyPressed(int keyCode);

    // Largest element, 1000000000 for none; smallest element, 0 for none.
    static int max(const std::vector<int>& a);
    static int min(const std::vector<int>& a);

    // The Add dialog's one filter: directories and ".zarnv2" files.
    class ZarnV2FileFilter : public FileFilter {
    public:
        ZarnV2FileFilter() : FileFilter("ZarnV2 Files", {"zarnv2"}) {}
    };

    // The list's rows: the entries it was last given.
    class Entries : public QAbstractListModel {
    public:
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role) const override;
        void setListData(std::vector<ZarnFile> entries);
        const ZarnFile& at(int row) const { return entries_.at(static_cast<size_t>(row)); }

    private:
        std::vector<ZarnFile> entries_;
    };

    // The selected rows, ascending.
    std::vector<int> getSelectedIndices() const;
    void setSelectedIndices(const std::vector<int>& rows);

    QWidget* buttons;
    QWidget* main;
    QPushButton* add_;  // "Add..."
    QPushButton* remove_;  // "Del"
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* last;  // empty; no operation uses them
    QPushButton* next;
    JRepeatButton* repeat;
    QPushButton* rien;  // blank filler of the row
    QListView* l;
    // The entries in play order; every single operation is atomic.
    SynchronizedList<ZarnFile> v;
    QListView* sp;  // the list scrolls itself
    PlayerParent* parent;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dock();

    Entries model_;
    // Re-places the dialog under the main window every 100 ms, for ever.
    QTimer docking_;
};

}  // namespace zarnv2
