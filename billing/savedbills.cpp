#include "savedbills.h"

#include "alternativeinitialstable.h"
#include "batchrows.h"
#include "billchanges.h"
#include "dispatchreview.h"
#include "billstock.h"
#include "errors.h"
#include "inspection.h"
#include "keptdraft.h"
#include "lineamount.h"
#include "numbering.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "pinyin.h"
#include "prompter.h"
#include "qualitycheck.h"
#include "qualitylock.h"
#include "serverlocks.h"
#include "stockcheck.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"
#include "transaction.h"
#include "voidbills.h"

#include <QCryptographicHash>
#include <QList>
#include <algorithm>
#include <set>

namespace {

const QString kInboundNeedsPrices = QStringLiteral("修改入库单需要“查看进价”权限");

// Whether saved bill `billNumber` is an inbound bill.
bool isInbound(TDemoDM &dm, const QString &billNumber)
{
    SqlStatement st = dm.statement(QStringLiteral("select djlx from x_djhzb where djh= :djh"));
    st.bind(QStringLiteral("djh"), billNumber);
    return st.scalar(QStringLiteral("djlx")).toString() == QStringLiteral("入库单");
}

// Tries of one save that meets other workstations' saves at the same moment.
constexpr int kSaveAttempts = 5;

// The stock check inside the save refused the bill; nothing is written.
class StockShort : public QuvoError {
public:
    using QuvoError::QuvoError;
};

// Another workstation changed or deleted the bill since the draft was opened.
class ChangedElsewhere : public QuvoError {
public:
    using QuvoError::QuvoError;
};

// The batches of `lines`, each once.
QList<BatchKey> batchesOf(const QList<QSqlRecord> &lines)
{
    std::set<BatchKey> keys;
    for (const QSqlRecord &line : lines)
        keys.insert(BatchKey::fromRecord(line));
    return QList<BatchKey>(keys.begin(), keys.end());
}

} // namespace

SavedBills::SavedBills(TDemoDM &dm, TGlobal &global, Prompter &prompter)
    : m_dm(dm)
    , m_global(global)
    , m_prompter(prompter)
{
}

bool SavedBills::draftIsEmpty()
{
    SqlStatement st = m_dm.statement(QStringLiteral("select count(*) from x_djmxlsb"));
    return st.scalar().toInt() == 0;
}

void SavedBills::refuseUnmoved(int moved, const QList<QSqlRecord> &lines)
{
    const QList<BatchKey> batches = batchesOf(lines);
    if (moved >= batches.size())
        return;
    // Renamed or removed in the catalogue (by another workstation) since the
    // bill's rows were made: nothing of the bill is written.
    const std::optional<BatchKey> missing = BillStock::firstWithoutStock(m_dm, batches);
    throw DatabaseError(QStringLiteral("商品%1（批号%2）的资料或库存记录已被修改或删除，本次操作没有执行。")
                            .arg(missing ? missing->spmc : QString(), missing ? missing->ph : QString()));
}

QString SavedBills::numberToSave(const QString &billNumber)
{
    // One computer's draft is either a new bill or a saved one copied back:
    // its number is its own. Several workstations may start new bills under
    // the same next number; the one that saves second takes the next free one.
    // Either way a new bill never takes a number whose receipts outlived their
    // bill (cleared): it would take those receipts over.
    QString number = billNumber;
    for (Claim claim; (claim = claimNumber(number)) != Claim::Mine;)
        number = numberAfter(number, claim == Claim::Busy);
    if (number != billNumber)
        m_dm.statement(QStringLiteral("update x_djmxlsb set djh= :djh")).bind(QStringLiteral("djh"), number).runLater();
    return number;
}

SavedBills::Claim SavedBills::claimNumber(const QString &number)
{
    m_numberUnused = false;
    if (m_origin && m_origin->billNumber == number) {
        lockUnchangedBill(number); // the bill the draft was opened from
        return Claim::Mine;
    }
    // A new bill: the number is this save's until it ends. A number another
    // workstation is saving at this moment is not waited for: it is taken.
    if (!ServerLocks::tryLockBill(m_dm, number))
        return Claim::Busy;
    SqlStatement held = m_dm.statement(QStringLiteral("select (select count(*) from x_djhzb where djh= :djh) as header,"
                                                      " (select count(*) from x_djmxb where djh= :djh) as lines,"
                                                      " (select count(*) from x_hkb where qkdh= :djh) as receipts,"
                                                      " (select count(*) from x_ysjl where djh= :djh and zt='') as records,"
                                                      " (select count(*) from x_zfdjhzb where djh= :djh)"
                                                      " + (select count(*) from x_qcdjh where djh= :djh) as used,"
                                                      " (select count(*) from x_ysjl where djh= :djh)"
                                                      " + (select count(*) from x_ckfh where djh= :djh) as named"));
    held.bind(QStringLiteral("djh"), number);
    const QSqlRecord r = held.records().value(0);
    const bool saved = r.value(0).toInt() > 0;
    // Nothing of the number to take out and replace: the save only adds.
    m_numberUnused = !saved && r.value(1).toInt() == 0 && r.value(3).toInt() == 0;
    // A void or cleared bill's number, or one a GSP record names without a
    // bill in force, is never another bill's.
    if (r.value(4).toInt() > 0 || (!saved && r.value(5).toInt() > 0))
        return Claim::Taken;
    return (saved ? !m_dm.onServer() : r.value(2).toInt() == 0) ? Claim::Mine : Claim::Taken;
}

QString SavedBills::numberAfter(const QString &number, bool busy)
{
    const QDate day = QDate::fromString(number.left(8), QStringLiteral("yyyyMMdd"));
    QString next = Numbering::nextBillNumber(m_dm, day.isValid() ? day : QDate::currentDate());
    // The save under way takes its number, not yet stored: this one the next.
    if (busy && day.isValid() && next <= number)
        next = Numbering::following(number, 8);
    if (next <= number)
        throw DatabaseError(QStringLiteral("单据号%1已被使用，没有找到下一个空号。").arg(number));
    return next;
}

QString SavedBills::receiptNumberToUse()
{
    // Another save at this moment may be writing the next receipt number: the
    // one after it is taken without waiting for that save.
    QString number = Numbering::nextReceiptNumber(m_dm);
    while (!ServerLocks::tryLockReceipt(m_dm, number)) {
        number = Numbering::following(number, 11);
        if (number.isEmpty())
            throw QuvoError(QStringLiteral("今天的收付款单号已经用完（每天最多99999笔），不能再登记！"));
    }
    return number;
}

QByteArray SavedBills::versionOf(const QString &billNumber)
{
    // Two digests: the bill (header and lines), then its money (the paid
    // amount and every receipt or payment booked against it).
    QCryptographicHash bill(QCryptographicHash::Sha256);
    QCryptographicHash money(QCryptographicHash::Sha256);
    // Each row's columns from `first` up to (not including) `end`.
    const auto add = [](QCryptographicHash &digest, const QSqlRecord &row, int first, int end) {
        for (int i = first; i < end; ++i) {
            digest.addData(row.value(i).toString().toUtf8());
            digest.addData(QByteArrayView("\x1f", 1));
        }
        digest.addData(QByteArrayView("\x1e", 1));
    };
    // The paid amount comes with the header; it belongs to the money.
    SqlStatement header = m_dm.statement(
        QStringLiteral("select djh,khmc,khzjh,khdh,khdz,drq,jsr,zsl,zje,ylk,ywy,djlx,bz,sgdh,yfkje from x_djhzb where djh= :djh"));
    SqlStatement lines = m_dm.statement(QStringLiteral("select * from x_djmxb where djh= :djh order by iid"));
    SqlStatement receipts = m_dm.statement(
        QStringLiteral("select zddh,sddh,qkdh,zy,hkje,djrq,czy,lxdh,khmc,bz from x_hkb where qkdh= :djh order by zddh"));
    for (SqlStatement *st : { &header, &lines, &receipts })
        st->bind(QStringLiteral("djh"), billNumber);
    const QList<QList<QSqlRecord>> read = SqlStatement::recordsOfEach({ &header, &lines, &receipts });
    if (read.at(0).isEmpty())
        return {};
    for (const QSqlRecord &h : read.at(0)) {
        add(bill, h, 0, h.count() - 1);
        add(money, h, h.count() - 1, h.count());
    }
    for (const QSqlRecord &line : read.at(1))
        add(bill, line, 0, line.count());
    for (const QSqlRecord &receipt : read.at(2))
        add(money, receipt, 0, receipt.count());
    return bill.result() + money.result();
}

void SavedBills::lockUnchangedBill(const QString &billNumber)
{
    // Another workstation saving, deleting or booking on the bill waits here
    // (or this write waits for it), then sees what the other did.
    ServerLocks::lockBill(m_dm, billNumber);
    refuseIfChangedElsewhere(billNumber);
}

void SavedBills::refuseIfChangedElsewhere(const QString &billNumber)
{
    // On one computer too: the bill may have been changed on another page
    // (a receipt booked on it) or by another program on the file.
    if (!m_origin || m_origin->billNumber != billNumber)
        return;
    const QByteArray now = versionOf(billNumber);
    if (now == m_origin->version)
        return;
    const qsizetype bill = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    if (!now.isEmpty() && now.left(bill) == m_origin->version.left(bill))
        throw ChangedElsewhere(QStringLiteral("单据号%1的收付款已变动，本次操作没有执行。请重新调出该单据后再修改。").arg(billNumber));
    throw ChangedElsewhere((now.isEmpty() ? QStringLiteral("单据号%1已被其他工作站删除，本次操作没有执行。")
                                          : QStringLiteral("单据号%1已被其他工作站修改，本次操作没有执行。"))
                               .arg(billNumber)
        + QStringLiteral("\n请重新调出该单据后再修改。"));
}

QList<QSqlRecord> SavedBills::removeSavedBill(const QString &billNumber)
{
    // The saved lines move their stock back, then go. Every write of a bill's
    // lines holds the bill's lock first (and a clearing waits for them all), so
    // the lines deleted are the lines reversed: what another workstation
    // removed first is neither seen nor reversed twice. Every line's batch
    // keeps its stock row (a batch with bills is neither renamed nor, with
    // stock, removed): one that has none refuses.
    const int moved = BillStock::reverseSaved(m_dm, billNumber);
    SqlStatement saved = m_dm.statement(QStringLiteral("delete from x_djmxb where djh= :djh returning *"));
    saved.bind(QStringLiteral("djh"), billNumber);
    const QList<QSqlRecord> lines = saved.records();
    refuseUnmoved(moved, lines);
    m_dm.statement(QStringLiteral("delete from x_djhzb where djh= :djh")).bind(QStringLiteral("djh"), billNumber).runLater();
    return lines;
}

QString SavedBills::headerSummary(const QString &billNumber)
{
    SqlStatement st = m_dm.statement(QStringLiteral("select djlx, khmc, zje from x_djhzb where djh= :djh"));
    st.bind(QStringLiteral("djh"), billNumber);
    QSqlQuery &q = st.exec();
    if (!q.next())
        return {};
    return summaryOf(q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble());
}

QString SavedBills::summaryOf(const QString &type, const QString &party, double total)
{
    return QStringLiteral("%1 %2 合计%3").arg(type, party, TextConv::shortestText(total));
}

bool SavedBills::save(const BillHeader &header)
{
    try {
        if (draftIsEmpty())
            return false;
        if (reportMissingHeader(m_prompter, header))
            return false;
        if (!QualityCheck::billAllowed(m_dm, m_global, m_prompter, header))
            return false;
        // A saved bill copied back is changed by saving. On a file, so is one
        // whose draft kept its number after the origin was forgotten (its copied
        // lines deleted, the program started again): the number is kept there.
        QString changed; // the saved bill this save changes
        if (m_origin) {
            changed = m_origin->billNumber;
        } else if (!m_dm.onServer()) {
            const QString draftNumber = m_dm.statement(QStringLiteral("select djh from x_djmxlsb order by iid"))
                                            .scalar(QStringLiteral("djh"))
                                            .toString();
            if (isSaved(draftNumber))
                changed = draftNumber;
        }
        const auto demandRights = [&] {
            if (changed.isEmpty()) {
                OperatorRights::demandPresent(m_dm);
                return;
            }
            OperatorRights::demand(m_dm, OperatorRights::Right::ChangeBills, changed);
            // An inbound bill's purchase prices are seen, and kept, only with the right to see them.
            if (!header.outbound || isInbound(m_dm, changed))
                OperatorRights::demand(m_dm, OperatorRights::Right::PurchasePrices, changed, kInboundNeedsPrices);
        };
        demandRights();
        const double paid = TextConv::toFloat(header.paid);
        m_global.str_skr = header.handler;
        // One question: the type, and a payment of nothing or of more than the bill.
        const QString type = header.outbound ? QStringLiteral("出库单") : QStringLiteral("入库单");
        const double total = m_dm.statement(QStringLiteral("select coalesce(sum(je),0) from x_djmxlsb")).scalar().toDouble();
        if (paid > 0 && paid - total >= 0.005) {
            // The bill's amount stays unsaid to whom its purchase prices are hidden.
            const QString beyond = DraftBill(m_dm, m_global, m_prompter).pricesHidden()
                ? QStringLiteral("已付款金额超过单据金额")
                : QStringLiteral("已付款金额%1超过单据金额%2").arg(TextConv::shortestText(paid), TextConv::shortestText(total));
            if (!m_prompter.askDefaultNo(QStringLiteral("您选择的是%1，%2，确认要保存吗？").arg(type, beyond)))
                return false;
        } else if (!m_prompter.ask(paid == 0 ? QStringLiteral("您选择的是%1，已付款金额为0，确认要保存吗？").arg(type)
                                             : QStringLiteral("您选择的是%1，确认要保存吗？").arg(type))) {
            return false;
        }
        // Converted before anything is written.
        const QDate date = TextConv::toDate(header.date);
        if (!takeReason(changed, false))
            return false;
        // What the log says beside the bill: a date other than today's (with
        // the records on, only with a reason) and a handler other than the operator.
        m_saveNotes.clear();
        if (date != QDate::currentDate() && m_global.gspRecordsOn()) {
            const std::optional<QString> why = m_askDateReason ? m_askDateReason(header.billNumber, TextConv::dateText(date))
                                                               : std::nullopt;
            if (!why || why->trimmed().isEmpty())
                return false;
            m_saveNotes << QStringLiteral("单据日期%1（不是当天，原因：%2）").arg(TextConv::dateText(date), why->trimmed());
        }
        if (!header.handler.isEmpty() && header.handler != m_dm.operatorName())
            m_saveNotes << QStringLiteral("经手人%1（由%2录入）").arg(header.handler, m_dm.operatorName());

        const QString started = header.billNumber;
        for (int attempt = 1;; ++attempt) {
            try {
                Transaction tx(m_dm.db());
                demandRights(); // again inside: a right taken away meanwhile is honoured
                writeBill(header, date, paid);
                const QByteArray version = versionOf(m_savedNumber);
                logSave();
                tx.commit();
                // Saving again is a re-save of this bill.
                m_origin = Origin { m_savedNumber, version };
                break;
            } catch (const DatabaseError &e) {
                // Another workstation's save at the same moment: the whole save again.
                if (!e.isConflict() || attempt == kSaveAttempts)
                    throw;
            }
        }
        if (!started.isEmpty() && m_savedNumber != started)
            m_prompter.info(QStringLiteral("单据号%1已被其他工作站使用，本单据保存为单据号%2。").arg(started, m_savedNumber));
        return true;
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
        return false;
    }
}

void SavedBills::writeBill(const BillHeader &header, const QDate &date, double paid)
{
    const QString type = header.billType();
    const bool outbound = header.outbound;
    m_savedSummary.clear();

    // Stamp the header onto every draft line.
    m_dm.statement(QStringLiteral("update x_djmxlsb set djlx= :djlx,ywy= :ywy"))
        .bind(QStringLiteral("djlx"), type)
        .bind(QStringLiteral("ywy"), header.salesman)
        .runLater();
    DraftBill(m_dm, m_global, m_prompter).stampHeader(header);

    SqlStatement draft = m_dm.statement(QStringLiteral("select * from x_djmxlsb order by iid"));
    const QList<QSqlRecord> lines = draft.records();
    if (lines.isEmpty())
        return;
    refuseDisagreeingAmounts(lines);
    const QSqlRecord first = lines.first();
    const QString proposed = first.value(QStringLiteral("djh")).toString();
    const QString billNumber = numberToSave(proposed);
    m_savedNumber = billNumber;
    // A manual number left as the page proposed it (the bill number) follows
    // the number saved: the printout must not carry another bill's number.
    QString manualNumber = header.manualNumber;
    if (billNumber != proposed && manualNumber == proposed) {
        manualNumber = billNumber;
        m_dm.statement(QStringLiteral("update x_djmxlsb set sgdh= :sgdh")).bind(QStringLiteral("sgdh"), manualNumber).runLater();
    }

    // Batches new to the catalogue get a catalogue row, every batch a stock
    // row. A sale leaves the catalogue's prices alone: what one customer paid
    // is that customer's (the remembered prices), not every customer's.
    BillStock::ensureBatchRows(m_dm, outbound);

    // The bill's receipts stay through the save; the first (lowest number)
    // always carries the paid amount.
    SqlStatement receipts = m_dm.statement(QStringLiteral("select zddh from x_hkb where qkdh= :qkdh order by zddh"));
    receipts.bind(QStringLiteral("qkdh"), billNumber);
    const QVariant firstNumber = receipts.scalar();
    const bool hadReceipts = firstNumber.isValid();

    // With the stock check on, this bill may not take a batch below nothing:
    // checked here again, on the stock as it is now (another workstation, or
    // another program on this file, may have sold meanwhile), the batch rows
    // locked before they are read until the save ends.
    BatchRows::lockStockOfBill(m_dm, billNumber);
    if (outbound && m_global.stockCheckOn())
        refuseShortStock(billNumber);
    if (outbound) {
        if (const QString held = Inspection::billRefusal(m_dm, billNumber, lines); !held.isEmpty())
            throw StockShort(held);
    }
    // A batch locked on a quality problem goes out on no bill.
    if (outbound)
        QualityLock::refuseLockedDraft(m_dm);
    // Goods of a locked, expired or held batch go back to the supplier only with the right "质量管理".
    const QString returns = outbound ? QString() : QualityLock::returnsInDraft(m_dm);
    // The party's and the products' approvals and licences as they are now.
    QualityCheck::refuseInsideSave(m_dm, m_global, header);

    // An earlier save of this number is taken out and replaced; its receipts stay.
    m_resaved = m_origin && m_origin->billNumber == billNumber;
    m_replacedHeader = QSqlRecord();
    m_replaced.clear();
    if (!m_numberUnused) {
        m_replacedHeader = savedHeader(billNumber);
        m_replaced = removeSavedBill(billNumber);
        // The goods are checked at dispatch against the bill as saved: a review of its earlier version is void.
        DispatchReview::voidOnResave(m_dm, billNumber, m_replacedHeader.value(QStringLiteral("iid")).toLongLong());
    }
    m_dm.statement(QStringLiteral("insert into x_djmxb select * from x_djmxlsb")).runLater();
    refuseUnmoved(BillStock::moveDraft(m_dm, outbound ? -1 : 1), lines);
    m_inspectionNotes = Inspection::billSaved(m_dm, m_global.gspRecordsOn(), billNumber, lines, m_replaced);
    if (!returns.isEmpty())
        m_inspectionNotes = m_inspectionNotes.isEmpty() ? returns : returns + QStringLiteral("；") + m_inspectionNotes;

    // The totals of the lines as read, in their order.
    double totalQuantity = 0;
    double totalAmount = 0;
    for (const QSqlRecord &line : lines) {
        totalQuantity += line.value(QStringLiteral("sl")).toDouble();
        totalAmount += line.value(QStringLiteral("je")).toDouble();
    }

    m_dm.statement(
            QStringLiteral("insert into x_djhzb(djh,khmc,khzjh,khdh,khdz,drq,jsr,zsl,zje,ylk,ywy,djlx,bz,yfkje,wfkje,sgdh )"
                           " values(:djh,:khmc,:khzjh,:khdh,:khdz,:drq,:jsr,:zsl,:zje ,:ylk,:ywy,:djlx,:bz,:yfkje,"
                           ":wfkje,:sgdh )"))
        .bind(QStringLiteral("djh"), billNumber)
        .bind(QStringLiteral("khmc"), first.value(QStringLiteral("khmc")).toString())
        .bind(QStringLiteral("khzjh"), first.value(QStringLiteral("khzjh")).toString())
        .bind(QStringLiteral("khdh"), first.value(QStringLiteral("khdh")).toString())
        .bind(QStringLiteral("khdz"), first.value(QStringLiteral("khdz")).toString())
        .bind(QStringLiteral("drq"), TextConv::toDate(first.value(QStringLiteral("drq")).toString()))
        .bind(QStringLiteral("jsr"), first.value(QStringLiteral("jsr")).toString())
        .bind(QStringLiteral("zsl"), totalQuantity)
        .bind(QStringLiteral("zje"), totalAmount)
        .bind(QStringLiteral("ylk"), header.storage)
        .bind(QStringLiteral("ywy"), first.value(QStringLiteral("ywy")).toString())
        .bind(QStringLiteral("djlx"), type)
        .bind(QStringLiteral("bz"), header.note)
        .bind(QStringLiteral("yfkje"), paid)
        .bind(QStringLiteral("wfkje"), totalAmount - paid)
        .bind(QStringLiteral("sgdh"), manualNumber)
        .runLater();
    m_savedSummary = summaryOf(type, first.value(QStringLiteral("khmc")).toString(), totalAmount);

    // The party and product names the bill stores keep their other initials,
    // in name order (two workstations saving the same names take turns).
    std::set<QString> names;
    for (const QSqlRecord &line : lines)
        names.insert({ line.value(QStringLiteral("khmc")).toString(), line.value(QStringLiteral("spmc")).toString() });
    QList<std::pair<QString, QStringList>> alternatives;
    for (const QString &name : names) {
        if (const QStringList variants = Pinyin::alternativeInitials(name); !variants.isEmpty())
            alternatives.append({ name, variants });
    }
    AlternativeInitialsTable::save(m_dm, alternatives);

    if (hadReceipts)
        m_dm.statement(QStringLiteral("update x_hkb set hkje= :hkje where zddh= :zddh"))
            .bind(QStringLiteral("hkje"), paid)
            .bind(QStringLiteral("zddh"), firstNumber.toString())
            .runLater();
    if (!hadReceipts && paid != 0) {
        m_dm.statement(QStringLiteral("insert into x_hkb(zddh,sddh,qkdh,zy,hkje,djrq,czy,lxdh,khmc,bz )"
                                      " values(:zddh,:sddh,:qkdh,:zy,:hkje,:djrq,:czy,:lxdh,:khmc,:bz)"))
            .bind(QStringLiteral("zddh"), receiptNumberToUse())
            .bind(QStringLiteral("sddh"), QString())
            .bind(QStringLiteral("qkdh"), billNumber)
            .bind(QStringLiteral("zy"), QStringLiteral("定金"))
            .bind(QStringLiteral("hkje"), paid)
            .bind(QStringLiteral("djrq"), date)
            .bind(QStringLiteral("czy"), m_dm.operatorNumber())
            .bind(QStringLiteral("lxdh"), header.phone)
            .bind(QStringLiteral("khmc"), header.party)
            .bind(QStringLiteral("bz"), outbound ? QStringLiteral("应收款") : QStringLiteral("应付款"))
            .runLater();
    }

    moveReceipts(billNumber, outbound);

    // Paid and unpaid always follow from what is booked against the bill.
    SqlStatement paidNow = m_dm.statement(
        QStringLiteral("update x_djhzb set yfkje=coalesce((select sum(hkje) from x_hkb where qkdh= :qkdh),0),"
                       "wfkje= :zje-coalesce((select sum(hkje) from x_hkb where qkdh= :qkdh),0) where djh= :djh"));
    paidNow.bind(QStringLiteral("qkdh"), billNumber).bind(QStringLiteral("zje"), totalAmount).bind(QStringLiteral("djh"), billNumber);
    if (paidNow.changed() != 1)
        throw DatabaseError(QStringLiteral("单据号%1的表头没有写入，单据没有保存。").arg(billNumber));
}

void SavedBills::refuseDisagreeingAmounts(const QList<QSqlRecord> &lines)
{
    const int places = m_global.amountDecimals();
    for (int row = 0; row < lines.size(); ++row) {
        const QSqlRecord &line = lines.at(row);
        const double price = line.value(QStringLiteral("dj")).toDouble();
        const double quantity = line.value(QStringLiteral("sl")).toDouble();
        const double amount = line.value(QStringLiteral("je")).toDouble();
        if (!lineAmountAgrees(price, quantity, amount, places))
            throw QuvoError(lineAmountMismatch(row + 1, line.value(QStringLiteral("spmc")).toString(),
                                line.value(QStringLiteral("xhgg")).toString(), price, quantity, amount, places)
                + QStringLiteral("单据没有保存，请双击这一行修改。"));
    }
}

void SavedBills::refuseShortStock(const QString &billNumber)
{
    QList<std::pair<BatchKey, StockCheck::Availability>> refused;
    for (const StockCheck::DraftBatch &b : StockCheck::ofDraft(m_dm, billNumber)) {
        if (StockCheck::exceeds(b.lastLineQuantity, b.availability))
            refused.append({ b.key, b.availability });
    }
    if (!refused.isEmpty())
        throw StockShort(StockCheck::refusal(refused));
}

void SavedBills::moveReceipts(const QString &billNumber, bool outbound)
{
    // A bill saved again as the other type takes its receipts or payments with
    // it: the debt pages and the statement read them by direction.
    const QString direction = outbound ? QStringLiteral("应收款") : QStringLiteral("应付款");
    const QString other = outbound ? QStringLiteral("应付款") : QStringLiteral("应收款");
    m_dm.statement(QStringLiteral("update x_hkb set bz= :bz where qkdh= :qkdh and bz= :other"))
        .bind(QStringLiteral("bz"), direction)
        .bind(QStringLiteral("qkdh"), billNumber)
        .bind(QStringLiteral("other"), other)
        .runLater();
}

bool SavedBills::deleteBill(bool outboundChecked)
{
    try {
        SqlStatement firstLine = m_dm.statement(QStringLiteral("select * from x_djmxlsb order by iid"));
        const QVariant number = firstLine.scalar(QStringLiteral("djh"));
        if (!number.isValid())
            return false;
        if (m_origin || isSaved(number.toString()))
            OperatorRights::demand(m_dm, OperatorRights::Right::ChangeBills, number.toString());
        if (!m_prompter.ask(outboundChecked ? QStringLiteral("您选择的是出库单,确定要删除整张单据吗？")
                                            : QStringLiteral("您选择的是入库单，确定要删除整张单据吗？")))
            return false;
        const QString billNumber = number.toString();
        if (!takeReason(isSaved(billNumber) ? billNumber : QString(), true))
            return false;
        Transaction tx(m_dm.db());
        OperatorRights::demand(m_dm, OperatorRights::Right::ChangeBills, billNumber);
        // Read after the bill's lock: a save or deletion of it that ran first is
        // seen whole, and nothing it already reversed is reversed again.
        lockUnchangedBill(billNumber);
        const QSqlRecord header = savedHeader(billNumber);
        // With the records kept, a saved bill is voided: kept whole beside the
        // live tables, then taken out of them as a deletion takes it.
        const bool voiding = m_global.gspRecordsOn() && !header.isEmpty();
        const VoidBills::Stamp stamp = VoidBills::now(m_dm, m_reason);
        const int keptReceipts = voiding ? VoidBills::keepReceipts(m_dm, billNumber, stamp) : 0;
        SqlStatement receipts = m_dm.statement(QStringLiteral("delete from x_hkb where qkdh= :qkdh returning *"));
        receipts.bind(QStringLiteral("qkdh"), billNumber);
        const QList<QSqlRecord> removedReceipts = receipts.records();
        BatchRows::lockStockOfBill(m_dm, billNumber);
        const QString deleted = headerSummary(billNumber);
        const int keptLines = voiding ? VoidBills::keepBill(m_dm, billNumber, stamp) : 0;
        const QList<QSqlRecord> removedLines = removeSavedBill(billNumber);
        if (voiding && (keptReceipts != removedReceipts.size() || keptLines != removedLines.size()))
            throw DatabaseError(QStringLiteral("单据号%1已被其他工作站修改，单据没有作废。").arg(billNumber));
        m_inspectionNotes = Inspection::billDeleted(m_dm, billNumber, removedLines, voiding);
        DispatchReview::markDeleted(m_dm, billNumber, header.value(QStringLiteral("iid")).toLongLong(), voiding);
        m_dm.statement(QStringLiteral("delete from x_djmxlsb")).run();
        if (!deleted.isEmpty())
            logDeletion(billNumber, deleted, removedLines, removedReceipts, voiding);
        tx.commit();
        m_origin.reset();
        return true;
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
        return false;
    }
}

bool SavedBills::takeReason(const QString &billNumber, bool deleting)
{
    m_reason.clear();
    m_inspectionNotes.clear();
    if (billNumber.isEmpty() || !m_global.gspRecordsOn())
        return true;
    const std::optional<QString> reason = m_askReason ? m_askReason(billNumber, deleting) : std::nullopt;
    if (!reason)
        return false;
    if (reason->trimmed().isEmpty()) {
        m_prompter.warn(deleting ? QStringLiteral("请填写删除原因！") : QStringLiteral("请填写修改原因！"));
        return false;
    }
    m_reason = reason->trimmed();
    return true;
}

bool SavedBills::isSaved(const QString &billNumber)
{
    SqlStatement st = m_dm.statement(QStringLiteral("select count(*) as expr1001 from x_djhzb where djh= :djh"));
    st.bind(QStringLiteral("djh"), billNumber);
    return st.scalar(QStringLiteral("expr1001")).toInt() > 0;
}

void SavedBills::logSave()
{
    // A save that took a saved bill of its number out changes that bill,
    // whether the draft was opened from it or only kept its number.
    QString inspections = m_inspectionNotes.isEmpty() ? QString() : QStringLiteral("；") + m_inspectionNotes;
    if (!m_saveNotes.isEmpty())
        inspections.prepend(QStringLiteral("；") + m_saveNotes.join(QStringLiteral("；")));
    if (m_replacedHeader.isEmpty() && m_replaced.isEmpty()) {
        OperationLog::append(m_dm, OperationLog::kNewBill, m_savedNumber, m_savedSummary + inspections);
        return;
    }
    SqlStatement now = m_dm.statement(QStringLiteral("select * from x_djmxb where djh= :djh order by iid"));
    now.bind(QStringLiteral("djh"), m_savedNumber);
    const QString changes = BillChanges::describe(m_replacedHeader, m_replaced, savedHeader(m_savedNumber), now.records());
    const QString reason = m_reason.isEmpty() ? QString() : QStringLiteral("修改原因：%1；").arg(m_reason);
    OperationLog::append(m_dm, OperationLog::kResave, m_savedNumber,
        m_savedSummary + QStringLiteral("；") + reason + (m_resaved ? QString() : QStringLiteral("替换原单据；"))
            + changes + inspections);
}

QSqlRecord SavedBills::savedHeader(const QString &billNumber)
{
    SqlStatement st = m_dm.statement(QStringLiteral("select * from x_djhzb where djh= :djh"));
    st.bind(QStringLiteral("djh"), billNumber);
    const QList<QSqlRecord> rows = st.records();
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

void SavedBills::logDeletion(const QString &billNumber, const QString &summary, const QList<QSqlRecord> &lines,
    const QList<QSqlRecord> &receipts, bool voided)
{
    QStringList details { summary };
    if (!m_reason.isEmpty())
        details << (voided ? QStringLiteral("作废原因：%1") : QStringLiteral("删除原因：%1")).arg(m_reason);
    for (const QSqlRecord &line : lines)
        details << (voided ? QStringLiteral("作废行：") : QStringLiteral("删除行：")) + BillChanges::lineText(line);
    if (const QString booked = BillChanges::receipts(receipts); !booked.isEmpty())
        details << booked;
    if (!m_inspectionNotes.isEmpty())
        details << m_inspectionNotes;
    OperationLog::append(
        m_dm, voided ? OperationLog::kVoidBill : OperationLog::kDeleteBill, billNumber, details.join(QStringLiteral("；")));
}

void SavedBills::copyToDraft(const QString &billNumber)
{
    Transaction tx(m_dm.db());
    m_dm.statement(QStringLiteral("delete from x_djmxlsb")).run();
    m_dm.statement(QStringLiteral(" insert into x_djmxlsb select * from x_djmxb where djh= :djh "))
        .bind(QStringLiteral("djh"), billNumber)
        .run();
    const QByteArray version = versionOf(billNumber);
    m_origin.reset();
    if (!version.isEmpty()) {
        m_origin = Origin { billNumber, version };
        // Kept with the copy at once, not only at a normal closing: after a
        // crash the copy comes back as this bill, never as a new one.
        const DraftBill::SavedBillExtras extras = DraftBill(m_dm, m_global, m_prompter).savedExtras(billNumber);
        KeptDraft::store(m_dm, { billNumber, extras.firstPayment.value_or(QString()), extras.note, m_origin });
    }
    tx.commit();
}

std::optional<SavedBills::Browsed> SavedBills::step(const QString &number, bool next, const QDate &today)
{
    try {
        m_dm.statement(QStringLiteral("delete from x_djmxlsb")).run();
        const int serial = TextConv::toInt(number.mid(8, 6)) + (next ? 1 : -1);
        if (!next && serial <= 0) {
            m_prompter.info(QStringLiteral("已经是今天第一张了！"));
            return std::nullopt;
        }
        const QString day = today.toString(QStringLiteral("yyyyMMdd"));
        Browsed b;
        b.billNumber = day + QString::number(serial).rightJustified(6, QLatin1Char('0'));
        copyToDraft(b.billNumber);
        SqlStatement first = m_dm.statement(QStringLiteral("select * from x_djmxlsb order by iid"));
        QSqlQuery &q = first.exec();
        if (q.next())
            b.firstLine = q.record();
        DraftBill draft(m_dm, m_global, m_prompter);
        b.extras = draft.savedExtras(b.billNumber);
        if (next) {
            SqlStatement max = m_dm.statement(QStringLiteral("select max(djh) as expr1001 from x_djmxlsb where djh like :djh"));
            max.bind(QStringLiteral("djh"), day + QLatin1Char('%'));
            const QVariant largest = max.scalar(QStringLiteral("expr1001"));
            b.pastLast = largest.isNull() || b.billNumber > largest.toString();
        }
        return b;
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
        return std::nullopt;
    }
}
