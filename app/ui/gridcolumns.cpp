#include "gridcolumns.h"

#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QTableView>

namespace {

// The header's own model: the grid's result as it is, with this grid's titles.
class GridTitles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QList<GridColumn> columns;
    QHash<int, GridColumn> shown; // by logical column, after apply()

    // The query column of a logical column: a result names its columns in its header.
    QString fieldOf(int section) const
    {
        return sourceModel() ? sourceModel()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            const auto it = shown.constFind(section);
            if (it != shown.cend()) {
                switch (role) {
                case Qt::DisplayRole:
                    return it->title;
                case Qt::ForegroundRole:
                    if (it->titleColor.isValid())
                        return it->titleColor;
                    break;
                case Qt::FontRole:
                    if (it->boldTitle) {
                        QFont f;
                        f.setBold(true);
                        return f;
                    }
                    break;
                default:
                    break;
                }
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

GridTitles *titlesOf(const QTableView *view)
{
    return dynamic_cast<GridTitles *>(view->horizontalHeader()->model());
}

void apply(QTableView *view)
{
    GridTitles *titles = titlesOf(view);
    if (!titles)
        return;
    QHeaderView *header = view->horizontalHeader();
    const int count = titles->columnCount();
    titles->shown.clear();
    QList<int> order;
    for (const GridColumn &c : titles->columns) {
        for (int i = 0; i < count; ++i) {
            if (!titles->shown.contains(i) && titles->fieldOf(i) == c.field) {
                titles->shown.insert(i, c);
                order << i;
                break;
            }
        }
    }
    for (int i = 0; i < count; ++i)
        view->setColumnHidden(i, !titles->shown.contains(i));
    for (int pos = 0; pos < order.size(); ++pos)
        header->moveSection(header->visualIndex(order[pos]), pos);
    if (count > 0)
        emit titles->headerDataChanged(Qt::Horizontal, 0, count - 1);
}

} // namespace

void setGridColumns(QTableView *view, const QList<GridColumn> &columns)
{
    GridTitles *titles = titlesOf(view);
    if (!titles || titles->sourceModel() != view->model()) {
        if (!view->model())
            return;
        titles = new GridTitles(view);
        titles->setSourceModel(view->model());
        view->horizontalHeader()->setModel(titles);
        // After the header has laid out the new columns of a re-opened result.
        QPointer<QTableView> guard(view);
        QObject::connect(titles, &QAbstractItemModel::modelReset, view, [guard] {
            if (guard)
                apply(guard);
        });
    }
    titles->columns = columns;
    apply(view);
}

QString gridTitle(const QTableView *view, int section)
{
    const QAbstractItemModel *model = view->horizontalHeader()->model();
    return model ? model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

QStringList gridTitles(const QTableView *view)
{
    QStringList out;
    const QHeaderView *header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            out << gridTitle(view, logical);
    }
    return out;
}

void prepareResultGrid(QTableView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setDefaultSectionSize(24);
    view->horizontalHeader()->setHighlightSections(false);
    // Fitting columns to their contents measures the first rows only, not a whole screen of them.
    view->horizontalHeader()->setResizeContentsPrecision(40);
}
