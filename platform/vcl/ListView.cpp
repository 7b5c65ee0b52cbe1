#include "ListView.h"

#include <QHeaderView>

namespace vcl {

namespace {
// Where a row keeps its image index and its data.
constexpr int ImageIndexRole = Qt::UserRole + 1;
constexpr int DataRole = Qt::UserRole + 2;
} // namespace

class ListView::Item : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        auto* view = qobject_cast<ListView*>(treeWidget());
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (view && view->compare_)
            return view->compare_(this, &other, column) < 0;
        return QTreeWidgetItem::operator<(other);
    }
};

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setColumnCount(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree's own selection model: the rows' flags and itemSelectionChanged follow it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListView::selectionChangedRows);
}

void ListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // Rows that go are not deselected: the owner deleted them and gets no event for them. The
    // view hears of their going before its selection model does, which then tells of it.
    selected_.removeIf([&](const QPersistentModelIndex& index) {
        return index.parent() == parent && index.row() >= start && index.row() <= end;
    });
    QTreeWidget::rowsAboutToBeRemoved(parent, start, end);
}

void ListView::AddColumn(const QString& caption, int width) {
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, caption);
    if (width > 0)
        setColumnWidth(column, width);
    else
        header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void ListView::SetSmallImages(std::vector<QIcon> images) {
    images_ = std::move(images);
    for (int i = 0; i < topLevelItemCount(); ++i)
        SetImageIndex(topLevelItem(i), ImageIndex(topLevelItem(i)));
}

QTreeWidgetItem* ListView::AddItem(const QStringList& texts, int imageIndex, const QVariant& data) {
    auto* item = new Item(texts);
    SetData(item, data);
    addTopLevelItem(item);
    SetImageIndex(item, imageIndex);
    return item;
}

void ListView::SetImageIndex(QTreeWidgetItem* item, int imageIndex) {
    item->setData(0, ImageIndexRole, imageIndex);
    const bool valid = imageIndex >= 0 && imageIndex < static_cast<int>(images_.size());
    item->setIcon(0, valid ? images_[static_cast<size_t>(imageIndex)] : QIcon());
}

int ListView::ImageIndex(const QTreeWidgetItem* item) {
    const QVariant v = item->data(0, ImageIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

void ListView::SetData(QTreeWidgetItem* item, const QVariant& data) {
    item->setData(0, DataRole, data);
}

QVariant ListView::Data(const QTreeWidgetItem* item) {
    return item->data(0, DataRole);
}

void ListView::SetMultiSelect(bool multi) {
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::SortBy(int column, Qt::SortOrder order) {
    sortItems(column, order);
}

QList<QPersistentModelIndex> ListView::selectedRows() const {
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(QPersistentModelIndex(index));
    return rows;
}

void ListView::takeSelection() {
    selected_ = selectedRows();
}

void ListView::selectionChangedRows() {
    const QList<QPersistentModelIndex> now = selectedRows();
    if (bulk_ > 0 || !OnSelectItem) {
        selected_ = now;
        return;
    }
    QList<QPersistentModelIndex> deselected;
    QList<QPersistentModelIndex> selected;
    // A row deleted meanwhile has an invalid index: it is gone, not deselected.
    for (const QPersistentModelIndex& index : selected_)
        if (index.isValid() && !now.contains(index))
            deselected.append(index);
    for (const QPersistentModelIndex& index : now)
        if (!selected_.contains(index))
            selected.append(index);
    selected_ = now;
    // A handler may change the list: each row is looked up again just before its event.
    auto fire = [this](const QList<QPersistentModelIndex>& rows, bool on) {
        for (const QPersistentModelIndex& index : rows)
            if (index.isValid() && OnSelectItem)
                if (QTreeWidgetItem* item = itemFromIndex(index))
                    OnSelectItem(item, on);
    };
    fire(deselected, false);
    fire(selected, true);
}

} // namespace vcl
