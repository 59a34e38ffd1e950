#include "gridcolumns.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

namespace {

const char *kColumnsProperty = "quvoGridColumns";

void apply(QTableView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const auto columns = view->property(kColumnsProperty).value<QList<GridColumn>>();
    QHeaderView *header = view->horizontalHeader();
    const int count = model->columnCount();
    QList<int> shown;
    for (const GridColumn &c : columns) {
        for (int i = 0; i < count; ++i) {
            if (model->headerData(i, Qt::Horizontal, Qt::UserRole + 1).toString() == c.field
                || (model->headerData(i, Qt::Horizontal, Qt::UserRole + 1).isNull()
                    && model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() == c.field)) {
                model->setHeaderData(i, Qt::Horizontal, c.field, Qt::UserRole + 1);
                model->setHeaderData(i, Qt::Horizontal, c.title, Qt::DisplayRole);
                if (c.titleColor.isValid())
                    model->setHeaderData(i, Qt::Horizontal, c.titleColor, Qt::ForegroundRole);
                if (c.boldTitle) {
                    QFont f = header->font();
                    f.setBold(true);
                    model->setHeaderData(i, Qt::Horizontal, f, Qt::FontRole);
                }
                shown << i;
                break;
            }
        }
    }
    for (int i = 0; i < count; ++i)
        view->setColumnHidden(i, !shown.contains(i));
    for (int pos = 0; pos < shown.size(); ++pos)
        header->moveSection(header->visualIndex(shown[pos]), pos);
}

} // namespace

Q_DECLARE_METATYPE(QList<GridColumn>)

void setGridColumns(QTableView *view, const QList<GridColumn> &columns)
{
    const bool first = !view->property(kColumnsProperty).isValid();
    view->setProperty(kColumnsProperty, QVariant::fromValue(columns));
    if (first && view->model()) {
        QPointer<QTableView> guard(view);
        QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, [guard] {
            if (guard)
                apply(guard);
        });
    }
    apply(view);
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
