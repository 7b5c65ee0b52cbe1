#pragma once
// A report-style list view: columns with captions, rows with small images from an image list
// by index, a data value per row, single or multi selection, an event for each row whose
// selection changes, a guard that holds those events back during a bulk change, and sorting
// by a compare routine of the owner.
#include <QIcon>
#include <QTreeWidget>
#include <QVariant>

#include <functional>
#include <vector>

namespace vcl {

class ListView : public QTreeWidget {
    Q_OBJECT
public:
    // <0, 0 or >0 as the first row sorts before, with or after the second in column.
    using Compare = std::function<int(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column)>;

    explicit ListView(QWidget* parent = nullptr);

    // Appends a column; width <= 0 sizes it to its contents.
    void AddColumn(const QString& caption, int width = 0);

    void SetSmallImages(std::vector<QIcon> images);
    // Adds a row; imageIndex < 0 shows no image.
    QTreeWidgetItem* AddItem(const QStringList& texts, int imageIndex = -1, const QVariant& data = {});
    void SetImageIndex(QTreeWidgetItem* item, int imageIndex);
    static int ImageIndex(const QTreeWidgetItem* item);
    static void SetData(QTreeWidgetItem* item, const QVariant& data);
    static QVariant Data(const QTreeWidgetItem* item);

    void SetMultiSelect(bool multi);
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }

    // Fired for each row whose selection changed: deselected rows first, then selected ones.
    std::function<void(QTreeWidgetItem* item, bool selected)> OnSelectItem;

    // While one lives, selection changes fire no row events; afterwards they are taken as seen.
    class BulkSelection {
    public:
        explicit BulkSelection(ListView& view) : view_(view) { ++view_.bulk_; }
        ~BulkSelection() {
            if (--view_.bulk_ == 0)
                view_.takeSelection();
        }
        BulkSelection(const BulkSelection&) = delete;
        BulkSelection& operator=(const BulkSelection&) = delete;

    private:
        ListView& view_;
    };

    void SetCompare(Compare compare) { compare_ = std::move(compare); }
    // Sorts the rows by column through the compare routine (the texts when there is none).
    void SortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    class Item;
    friend class Item;

    void selectionChangedRows();
    // The current selection, remembered without events.
    void takeSelection();
    QList<QPersistentModelIndex> selectedRows() const;

    std::vector<QIcon> images_;
    // Persistent: rows move when sorted and go when deleted.
    QList<QPersistentModelIndex> selected_;
    Compare compare_;
    int bulk_ = 0;
};

} // namespace vcl
