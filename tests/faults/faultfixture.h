#pragma once

#include "billfields.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

class TDemoDM;

// The database the fault tests start from and what must hold in it after any
// interruption.
namespace Fault {

struct Batch {
    const char *name;
    const char *spec;
    const char *batch;
    double initialStock;
};

// Batches the bills, re-saves, deletions and counts move.
const QList<Batch> &movedBatches();
// Batches whose stock only the opening-stock operation sets: 0 or openingQuantity(k).
const QList<Batch> &openingBatches();
double openingQuantity(int k);
// The batch of the bills dated 2001, which clearing removes (its stock is not checked).
const Batch &clearingBatch();

BatchKey keyOf(const Batch &b);
LineFields lineOf(const Batch &b);
double stockOf(const QSqlDatabase &db, const Batch &b);

// Writes the batches with their catalogue and stock rows.
void seed(TDemoDM &dm);

// Every broken rule of the file, empty when all hold: the file's integrity; each
// saved bill has its lines and its totals are their sums, no line without its
// bill; each bill's paid amount is the sum of its receipts and unpaid the rest;
// one stock row per batch; each moved batch's stock is its initial stock plus
// its saved bills' movements and its counts' differences; an opening batch
// holds 0 or its opening quantity.
QStringList brokenRules(const QString &file);

} // namespace Fault
