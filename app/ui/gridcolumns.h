#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class QTableView;

// One shown column of a result grid: the query column and its title.
struct GridColumn {
    QString field;
    QString title;
    QColor titleColor = QColor();
    bool boldTitle = false;
};

// Shows exactly `columns`, in that order and with those titles, every time the
// grid's model is (re)opened; other columns of the query are hidden. Calling it
// again changes the titles (a bill type switch, say).
// The titles belong to this grid alone: its header reads them from a model of
// its own over the grid's result, so two grids on one shared result (the bill
// lines of the detail query and of the summary page, the debts of the two debt
// pages) each keep their titles, whichever was built or retitled last.
void setGridColumns(QTableView *view, const QList<GridColumn> &columns);

// The title a grid shows over its logical column `section` (what exports and
// printouts write).
QString gridTitle(const QTableView *view, int section);
// The titles of the shown columns, left to right.
QStringList gridTitles(const QTableView *view);

// Whole rows selected, one at a time, read-only; the usual look of a result grid.
void prepareResultGrid(QTableView *view);
