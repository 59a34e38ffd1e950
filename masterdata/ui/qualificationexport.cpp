#include "qualificationexport.h"

#include "gridcolumns.h"
#include "gridexport.h"
#include "guarded.h"
#include "prompter.h"
#include "qualitycheck.h"

#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int kRowsWanted = 65536; // one beyond what an .xls holds: the export refuses it, as the grid's own

} // namespace

namespace QualificationExport {

bool toXls(TDemoDM &dm, QTableView *grid, Prompter &prompter, Qualifications::Kind kind, const QString &nameField,
    const QString &secondField)
{
    auto *source = qobject_cast<QSqlQueryModel *>(grid->model());
    if (!source)
        return false;
    while (source->rowCount() < kRowsWanted && source->canFetchMore())
        source->fetchMore();
    QHash<QString, Qualifications::Values> kept;
    if (!runGuarded(prompter, [&] { kept = Qualifications::readAll(dm, kind); }))
        return false;

    QList<int> shown; // logical columns of the grid, left to right
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            shown << logical;
    }
    const QList<Qualifications::Field> extra = Qualifications::exchangeFields(kind);
    const int rows = qMin(source->rowCount(), kRowsWanted);
    QStandardItemModel copy(rows, int(shown.size() + extra.size()));
    for (int c = 0; c < shown.size(); ++c)
        copy.setHeaderData(c, Qt::Horizontal, gridTitle(grid, shown.at(c)));
    for (int c = 0; c < extra.size(); ++c)
        copy.setHeaderData(int(shown.size()) + c, Qt::Horizontal, extra.at(c).label);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < shown.size(); ++c)
            copy.setData(copy.index(r, c), source->data(source->index(r, shown.at(c)), Qt::EditRole), Qt::EditRole);
        const QSqlRecord record = source->record(r);
        const auto found = kept.constFind(Qualifications::exchangeKey(
            record.value(nameField).toString(), record.value(secondField).toString()));
        for (int c = 0; c < extra.size(); ++c) {
            const QString column = extra.at(c).column;
            QString value = found == kept.constEnd() ? QString() : found->value(column);
            if (column == QStringLiteral("shzt") && value.isEmpty())
                value = QualityCheck::kPending; // what the dialog shows for an owner with no data
            copy.setData(copy.index(r, int(shown.size()) + c), value, Qt::EditRole);
        }
    }
    QTableView view(grid->window());
    view.hide();
    view.setModel(&copy);
    return GridExport::toXls(&view, prompter);
}

} // namespace QualificationExport
