#pragma once

#include "billfields.h"
#include "prompter.h"

#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QStringList>

class TDemoDM;
class TGlobal;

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

// Says yes to every question; warnings go to stderr.
class YesPrompter : public Prompter {
public:
    QString last;
    void info(const QString &text) override { last = text; }
    void warn(const QString &text) override;
    bool question(const QString &, DefaultButton) override { return true; }
};

// The program's writing operations, one picked at random per runOne(): new
// bills (some dated 2001 on the clearing batch), re-saves, deletions, bookings
// and their removal, counts and their removal, opening stock and clearing.
class Operations {
public:
    Operations(TDemoDM &dm, TGlobal &global, quint32 seed);
    void runOne();
    // The number saved under, empty when nothing was saved.
    QString newBill(const QString &date, bool clearable);
    // One outbound bill of `quantity` of the first moved batch; true when saved.
    bool sell(double quantity, const QString &paid = QStringLiteral("0"));
    void resave();
    void deleteBill();
    void book();
    void unbook();
    void count();
    void uncount();
    void opening();
    void clear();
    YesPrompter &prompter() { return m_prompter; }

private:
    TDemoDM &m_dm;
    TGlobal &m_global;
    YesPrompter m_prompter;
    QRandomGenerator m_random;
};

// Every broken rule of the file, empty when all hold: the file's integrity; each
// saved bill has its lines and its totals are their sums, no line without its
// bill; each bill's paid amount is the sum of its receipts and unpaid the rest;
// one stock row per batch; each moved batch's stock is its initial stock plus
// its saved bills' movements and its counts' differences; an opening batch
// holds 0 or its opening quantity.
QStringList brokenRules(const QString &file);
// The same on an open connection (PostgreSQL has no integrity check to run).
QStringList brokenRules(QSqlDatabase &db);

} // namespace Fault
