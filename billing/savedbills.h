#pragma once

#include "billfields.h"
#include "draftbill.h"

#include <QDate>
#include <QSqlRecord>
#include <map>
#include <optional>

class Prompter;
class TDemoDM;
class TGlobal;

// Saving the draft as a bill, deleting a saved bill, and stepping through
// today's saved bills. Every write runs in one transaction: a failure leaves
// the database and the draft exactly as they were.
class SavedBills {
public:
    SavedBills(TDemoDM &dm, TGlobal &global, Prompter &prompter);

    // "保存整张单据" after its checks and questions. `header.paid` must not be
    // empty (the page puts "0" there first). True when the bill was saved.
    // On a database several workstations share, a new bill whose number another
    // workstation saved meanwhile is saved under the next free number (said),
    // and a save that meets another workstation's at the same moment is tried again.
    bool save(const BillHeader &header);
    // The number the last save() wrote the bill under.
    const QString &savedNumber() const { return m_savedNumber; }

    // "删除整张单据" after its question. True when the draft's bill was deleted.
    bool deleteBill(bool outboundChecked);

    // Empties the draft and copies the saved lines of `billNumber` into it,
    // iid and all; the saved bill stays as it is until the draft is saved.
    void copyToDraft(const QString &billNumber);

    // What "前一张单据" / "后一张单据" found.
    struct Browsed {
        QString billNumber;
        QSqlRecord firstLine;  // empty when the bill has no saved lines
        DraftBill::SavedBillExtras extras;
        bool pastLast = false; // "已经是今天最后一张了！" is due
    };
    // Empties the draft and loads the bill before or after `number` (today's
    // bills only). Nothing when the step stopped (with its message shown).
    std::optional<Browsed> step(const QString &number, bool next, const QDate &today = QDate::currentDate());

private:
    // The stock movement of bill lines: ± quantity, ± quantity × catalogue purchase price.
    void moveStock(const QList<QSqlRecord> &lines, int sign);
    bool draftIsEmpty();
    void undoSavedBill(const QString &billNumber);
    void writeBill(const BillHeader &header, const QDate &date, double paid);

    // The number the bill is saved under: its own, or the next free one when
    // another workstation saved a bill of that number meanwhile.
    QString numberToSave(const QString &billNumber);
    // Stock of the draft's batches, by batch.
    std::map<BatchKey, double> stockOfDraftBatches(const QList<QSqlRecord> &lines);
    // Throws, naming each batch and how much it lacks, when the save took a
    // batch below nothing (or further below).
    static void refuseShortfalls(const std::map<BatchKey, double> &before, const std::map<BatchKey, double> &after);
    // The bill's receipts or payments in the direction of its (new) type.
    void moveReceipts(const QString &billNumber, bool outbound);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
    QString m_savedNumber;
};
