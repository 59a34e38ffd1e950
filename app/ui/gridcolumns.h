#pragma once

#include <QColor>
#include <QList>
#include <QString>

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
void setGridColumns(QTableView *view, const QList<GridColumn> &columns);

// Whole rows selected, one at a time, read-only; the usual look of a result grid.
void prepareResultGrid(QTableView *view);
