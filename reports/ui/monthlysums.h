#pragma once

#include "listconditions.h"

#include <QList>
#include <QPair>
#include <QStringList>

class TDemoDM;

// Sums of saved lines by month for the charts of the sales pages: one series
// per expression, one point per month from the first to the last month of the
// period (the months the lines cover when a date is open).
struct MonthlySums {
    QStringList months;
    QList<QPair<QString, QList<double>>> series;

    // `conditions` start with " where " over x_djmxb; `sums` are (title, expression).
    // Throws DatabaseError.
    static MonthlySums read(TDemoDM &dm, const ListConditions &conditions, const QList<QPair<QString, QString>> &sums,
        const QString &from, const QString &to);
};
