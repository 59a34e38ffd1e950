#pragma once

#include "billfields.h"

#include <QDialog>

class BatchTraceList;
class Prompter;
class TDemoDM;

// What a trace follows: a batch number, of one product when a name (and a
// specification) is given. Not the whole batch key: a line typed with another
// production date, a batch whose expiry was corrected in the catalogue and a
// batch deleted from it are all still the same goods for a recall.
struct TracedBatch {
    QString ph;
    QString spmc;        // empty: any product with that batch number
    QString xhgg;        // empty: any specification
    bool namePrefix = false; // spmc is the beginning of the name (typed by the user)

    // The batch of a stock or catalogue row: its number, name and specification.
    static TracedBatch of(const BatchKey &key) { return { key.ph, key.spmc, key.xhgg, false }; }
};

// "批号追溯": every saved line of one batch, who supplied it and who received
// it, with the quantities in and out: what a recall needs. The other columns
// of the batch key (production date, expiry, approval number, maker) are shown
// so that lines written differently stand out.
class BatchTraceDialog : public QDialog {
    Q_OBJECT
public:
    static void show(TDemoDM &dm, Prompter &prompter, const TracedBatch &batch, QWidget *parent = nullptr);

    BatchTraceDialog(TDemoDM &dm, Prompter &prompter, const TracedBatch &batch, QWidget *parent = nullptr);
    ~BatchTraceDialog() override;

    // The lines and the totals in and out. False when it failed (said).
    bool query();
    // "打印"
    void print();
    // "质量锁定" and "召回": the current line's batch.
    void lockBatch();
    void recallBatch();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    TracedBatch m_batch;
    BatchTraceList *m_list;
};
