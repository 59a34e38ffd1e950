#pragma once

#include "billfields.h"
#include "draftbill.h"

#include <QDate>
#include <QSqlRecord>
#include <QStringList>
#include <functional>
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
    // Re-saving and deleting a saved bill take the right "修改删除单据". With
    // "GSP记录" on a saved bill is voided instead (VoidBills): kept whole with
    // who, when and the reason, its stock and money reversed as by a deletion.
    bool deleteBill(bool outboundChecked);

    // With "GSP记录" on, re-saving or deleting a saved bill asks this for the
    // reason (after the action's own questions), kept in the action's log
    // entry; nothing (cancelled) cancels the action. None set: cancelled.
    using ReasonAsker = std::function<std::optional<QString>(const QString &billNumber, bool deleting)>;
    void setReasonAsker(ReasonAsker asker) { m_askReason = std::move(asker); }
    // With "GSP记录" on, a bill dated other than today is saved only with a
    // reason, which this asks for (the bill's number and its date as written);
    // nothing cancels the save. None set: not saved.
    using DateReasonAsker = std::function<std::optional<QString>(const QString &billNumber, const QString &date)>;
    void setDateReasonAsker(DateReasonAsker asker) { m_askDateReason = std::move(asker); }

    // Empties the draft and copies the saved lines of `billNumber` into it,
    // iid and all; the saved bill stays as it is until the draft is saved.
    // The draft then remembers the bill (origin()).
    void copyToDraft(const QString &billNumber);

    // The saved bill the draft was copied from, or last saved as, and how it
    // stood then. Saving the draft replaces that bill, whatever lines were
    // removed or added. Saving or deleting it is refused when it, or its
    // receipts, changed since (another workstation, another page).
    struct Origin {
        QString billNumber;
        QByteArray version;
    };
    const std::optional<Origin> &origin() const { return m_origin; }
    // The draft is a new bill.
    void forgetOrigin() { m_origin.reset(); }
    // The draft kept at the last closing came from `origin`: it is saved as
    // though copied now, against the version the bill had then.
    void resumeOrigin(const Origin &origin) { m_origin = origin; }
    // A digest of the saved bill as it stands: its header and lines, then its
    // money (the paid amount and its receipts); empty when it is not saved.
    // Saving or deleting the bill from a draft whose origin's version differs
    // is refused, nothing written (on one computer too).
    QByteArray versionOf(const QString &billNumber);

    // What "前一张单据" / "后一张单据" found.
    struct Browsed {
        QString billNumber;
        QSqlRecord firstLine; // empty when the bill has no saved lines
        DraftBill::SavedBillExtras extras;
        bool pastLast = false; // "已经是今天最后一张了！" is due
    };
    // Empties the draft and loads the bill before or after `number` (today's
    // bills only). Nothing when the step stopped (with its message shown).
    std::optional<Browsed> step(const QString &number, bool next, const QDate &today = QDate::currentDate());

private:
    // Throws when a stock movement of `lines` moved fewer than all their
    // batches (`moved`): one of them has no stock row any more.
    void refuseUnmoved(int moved, const QList<QSqlRecord> &lines);
    bool draftIsEmpty();
    // Takes the saved bill out: its lines deleted and their stock movement
    // reversed, its header deleted. Its receipts stay.
    // The lines removed.
    QList<QSqlRecord> removeSavedBill(const QString &billNumber);
    // "出库单 客户 合计N" of a saved bill; empty when it is not saved.
    QString headerSummary(const QString &billNumber);
    // "出库单 仁和诊所 合计5000": a bill in its log entries.
    static QString summaryOf(const QString &type, const QString &party, double total);
    bool isSaved(const QString &billNumber);
    // Receipts or payments are booked against the number (its bill may be gone).
    // The log entry of the save just written: a new bill, or what a re-save changed.
    void logSave();
    // The header row of a saved bill; empty when it is not saved.
    QSqlRecord savedHeader(const QString &billNumber);
    // The log entry of a deletion (or a voiding): the bill, its lines and the receipts removed with it.
    void logDeletion(const QString &billNumber, const QString &summary, const QList<QSqlRecord> &lines,
        const QList<QSqlRecord> &receipts, bool voided);
    // Refuses (throws) when the draft was opened from `billNumber` and the
    // bill or its receipts changed since.
    void refuseIfChangedElsewhere(const QString &billNumber);
    // The bill's lock for this write (on a server; held until the transaction
    // ends), then refuseIfChangedElsewhere(): a re-save or deletion.
    void lockUnchangedBill(const QString &billNumber);
    void writeBill(const BillHeader &header, const QDate &date, double paid);

    // The number the bill is saved under: its own, or the next free one when
    // another workstation saved a bill of that number meanwhile or is saving
    // one now. Holds the number's lock (on a server) until the save ends.
    QString numberToSave(const QString &billNumber);
    enum class Claim {
        Mine,  // locked and free to take (or the draft's own bill, not changed elsewhere)
        Taken, // saved, or receipts are booked on it
        Busy,  // another workstation holds it: saving a bill of that number now
    };
    // Locks `number` for this save, or says why it is not this save's.
    Claim claimNumber(const QString &number);
    // The next number to try after `number`; past it when it is busy.
    QString numberAfter(const QString &number, bool busy);
    // The number of the bill's first receipt: the next free one, claimed until the save ends.
    QString receiptNumberToUse();
    // The stock rule of a confirmed line, for each batch of the draft (its
    // last line, the others counted): throws with the figures of every batch
    // the bill may not take. Run on the stock rows locked, before the saved
    // version of `billNumber` is taken out.
    void refuseShortStock(const QString &billNumber);
    // Throws, naming the first, when a line's amount is not its price × quantity.
    void refuseDisagreeingAmounts(const QList<QSqlRecord> &lines);
    // The bill's receipts or payments in the direction of its (new) type.
    void moveReceipts(const QString &billNumber, bool outbound);
    // The reason for changing saved bill `billNumber`, when one is due (the
    // option on); false when the action is cancelled (said when it was empty).
    bool takeReason(const QString &billNumber, bool deleting);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
    QString m_savedNumber;
    DateReasonAsker m_askDateReason;
    QStringList m_saveNotes; // what the save's log entry says beside the bill
    std::optional<Origin> m_origin;
    bool m_numberUnused = false; // the number claimed had no bill saved under it
    QString m_savedSummary; // the bill the last writeBill() saved, for its log entry
    bool m_resaved = false; // the last writeBill() replaced the draft's own bill
    QList<QSqlRecord> m_replaced; // and these were its lines
    QSqlRecord m_replacedHeader;  // and its header
    ReasonAsker m_askReason;
    QString m_reason; // the reason given for the action under way
    QString m_inspectionNotes; // what it did to inspection records, for its log entry
};
