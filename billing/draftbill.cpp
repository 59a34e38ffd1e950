/*
 * Works on the draft table x_djmxlsb, the lines of the bill being entered, through TDemoDM
 * statements, with TGlobal giving the settings (stock check, required batches, customer prices,
 * amount decimals) and Prompter the warnings and questions. confirmLine runs its checks in a fixed
 * order: required fields, amount, quality and quality locks, expiry, then stock and inspection
 * holds. It inserts the line in a transaction, together with the remembered party, maker and
 * customer price. updateLine and deleteLine change lines in place, skipping checks an unchanged
 * outbound line already passed. The other members only read the draft: whether it is unsaved or an
 * unchanged copy of a saved bill, its digest and totals, the page's query qsplsb, and a saved
 * bill's header extras.
 */
#include "draftbill.h"

#include "errors.h"
#include "expiry.h"
#include "numbering.h"
#include "operatorrights.h"
#include "parties.h"
#include "pinyin.h"
#include "prompter.h"
#include "inspection.h"
#include "lineamount.h"
#include "qualitycheck.h"
#include "qualitylock.h"
#include "referencetexts.h"
#include "stockcheck.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"
#include "transaction.h"

#include <QCryptographicHash>

namespace {

// The numbers and date of a line, converted before anything is written.
struct LineValues {
    // The header's date and the line's price, quantity and amount, converted from the page's
    // texts.
    QDate date;
    double price;
    double quantity;
    double amount;

    // Throws ConversionError.
    static LineValues of(const BillHeader &header, const LineFields &line)
    {
        return { TextConv::toDate(header.date), TextConv::toFloat(line.price), TextConv::toFloat(line.quantity),
            TextConv::toFloat(line.amount) };
    }
};

// The columns the page's header and line fields give a draft line.
void bindLineColumns(SqlStatement &st, const BillHeader &header, const LineFields &line, const LineValues &v)
{
    // Binds the columns that the insert in confirmLine and the update in updateLine share. The
    // party and product initials are derived here, and the bill type comes from the outbound flag.
    // ylk, ywy, jhdj and sgdh are not bound here: the insert binds them itself and the update
    // leaves them as they are.
    st.bind(QStringLiteral("djh"), header.billNumber)
        .bind(QStringLiteral("khmc"), header.party)
        .bind(QStringLiteral("khzjh"), Pinyin::initials(header.party))
        .bind(QStringLiteral("khdh"), header.phone)
        .bind(QStringLiteral("khdz"), header.address)
        .bind(QStringLiteral("drq"), v.date)
        .bind(QStringLiteral("jsr"), header.handler)
        .bind(QStringLiteral("spmc"), line.name)
        .bind(QStringLiteral("spzjh"), Pinyin::initials(line.name))
        .bind(QStringLiteral("xhgg"), line.spec)
        .bind(QStringLiteral("dw"), line.unit)
        .bind(QStringLiteral("dj"), v.price)
        .bind(QStringLiteral("sl"), v.quantity)
        .bind(QStringLiteral("je"), v.amount)
        .bind(QStringLiteral("sccj"), line.maker)
        .bind(QStringLiteral("jx"), line.dosageForm)
        .bind(QStringLiteral("ph"), line.batch)
        .bind(QStringLiteral("zl"), line.approval)
        .bind(QStringLiteral("yxrq"), line.expiryDate)
        .bind(QStringLiteral("djlx"), header.billType())
        .bind(QStringLiteral("scrq"), line.productionDate);
}

// A line whose amount is not its price × quantity is refused (said).
bool amountAgrees(Prompter &prompter, int places, const LineValues &values, const LineFields &line)
{
    if (lineAmountAgrees(values.price, values.quantity, values.amount, places))
        return true;
    // The warning names the line by its name and specification, with the three numbers as
    // converted.
    prompter.warn(lineAmountMismatch(0, line.name, line.spec, values.price, values.quantity, values.amount, places));
    return false;
}

} // namespace

DraftBill::DraftBill(TDemoDM &dm, TGlobal &global, Prompter &prompter)
    : m_dm(dm)
    , m_global(global)
    , m_prompter(prompter)
{
}

QStringList DraftBill::units()
{
    QStringList list;
    // Each unit of the catalogue once, in the order the database returns them.
    SqlStatement st = m_dm.statement(QStringLiteral("select  distinct dw from x_spmcb"));
    QSqlQuery &q = st.exec();
    while (q.next())
        list << q.value(0).toString();
    return list;
}

QStringList DraftBill::staffNames()
{
    QStringList list;
    // The zgxm of every row of zgxxb, duplicates kept.
    SqlStatement st = m_dm.statement(QStringLiteral("select  * from zgxxb"));
    QSqlQuery &q = st.exec();
    while (q.next())
        list << q.value(QStringLiteral("zgxm")).toString();
    return list;
}

QString DraftBill::nextBillNumberText()
{
    return Numbering::nextBillNumber(m_dm);
}

void DraftBill::clear()
{
    // An empty draft is left alone: even a delete of nothing writes the file,
    // and a session that only looked must leave it as it was.
    if (m_dm.statement(QStringLiteral("select count(*) as expr1001 from x_djmxlsb")).scalar(QStringLiteral("expr1001")).toInt()
        > 0)
        m_dm.statement(QStringLiteral("delete from x_djmxlsb")).run();
}

// Empty draft: nothing. Unless copiesToo, a draft with any line whose iid is also a saved line (a
// saved bill opened for browsing) counts as not unsaved either. Otherwise the newest line, the
// highest iid, gives the bill number and record, together with the line count.
std::optional<DraftBill::Unsaved> DraftBill::unsaved(bool copiesToo)
{
    const int lines = m_dm.statement(QStringLiteral("select count(*) from x_djmxlsb")).scalar().toInt();
    if (lines == 0)
        return std::nullopt;
    // With copiesToo the copy query is not run at all.
    const int copied = copiesToo ? 0
                                 : m_dm.statement(QStringLiteral("select count(*) from x_djmxlsb d where exists "
                                                                 "(select 1 from x_djmxb s where s.iid=d.iid)"))
                                       .scalar()
                                       .toInt();
    if (copied > 0)
        return std::nullopt;
    SqlStatement last = m_dm.statement(QStringLiteral("select * from x_djmxlsb order by iid desc"));
    QSqlQuery &q = last.exec();
    // Lines were counted just before; the query finds none only when they went away in between.
    if (!q.next())
        return std::nullopt;
    const QSqlRecord line = q.record();
    return Unsaved { line.value(QStringLiteral("djh")).toString(), lines, line };
}

bool DraftBill::isUnchangedCopyOf(const QString &billNumber)
{
    // Two numbers: draft lines minus saved lines of the bill, and draft rows with no identical
    // saved row, every column compared including iid. Three unchanged copied lines give 0 and 0,
    // so true. One edited price gives 0 and 1, so false. A saved line missing from the draft gives
    // -1, so false.
    SqlStatement st = m_dm.statement(
        QStringLiteral("select (select count(*) from x_djmxlsb) - (select count(*) from x_djmxb where djh= :djh),"
                       " (select count(*) from (select * from x_djmxlsb except select * from x_djmxb where djh= :djh1) t)"));
    st.bind(QStringLiteral("djh"), billNumber).bind(QStringLiteral("djh1"), billNumber);
    QSqlQuery &q = st.exec();
    return q.next() && q.value(0).toInt() == 0 && q.value(1).toInt() == 0;
}

bool DraftBill::pricesHidden()
{
    // An operator with the purchase-price right sees everything. Otherwise prices are hidden only
    // when the draft holds inbound lines of an already saved bill; a new inbound bill being
    // entered shows its prices.
    if (OperatorRights::has(m_dm, OperatorRights::Right::PurchasePrices))
        return false;
    SqlStatement st = m_dm.statement(QStringLiteral("select count(*) from x_djmxlsb where djlx='入库单' and djh in "
                                                    "(select djh from x_djmxb)"));
    return st.scalar().toInt() > 0;
}

QByteArray DraftBill::digest()
{
    // SHA-256 over every column of every line in iid order. Each value's text is followed by the
    // separator 0x1f and each row by 0x1e, so values "ab","c" and "a","bc" give different digests.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    SqlStatement st = m_dm.statement(QStringLiteral("select * from x_djmxlsb order by iid"));
    QSqlQuery &q = st.exec();
    while (q.next()) {
        for (int i = 0; i < q.record().count(); ++i) {
            digest.addData(q.value(i).toString().toUtf8());
            digest.addData(QByteArrayView("\x1f", 1));
        }
        digest.addData(QByteArrayView("\x1e", 1));
    }
    return digest.result();
}

void DraftBill::open()
{
    // A saved inbound bill browsed or re-opened shows its purchase prices only
    // to an operator who may see them.
    const QString columns = pricesHidden() ? OperatorRights::billLineColumns(m_dm, QStringLiteral("x_djmxlsb")) : QStringLiteral("*");
    // Ordered by iid, the order in which the lines were entered.
    m_dm.qsplsb->setSql(QStringLiteral("select %1 from x_djmxlsb order by iid").arg(columns));
    m_dm.qsplsb->open();
}

DraftBill::Totals DraftBill::totals()
{
    // With prices hidden, the amount total stays empty and only the quantity is summed.
    if (pricesHidden()) {
        SqlStatement st = m_dm.statement(QStringLiteral("select sum(sl) as expr1001 from x_djmxlsb"));
        return { TextConv::sumText(st.scalar(QStringLiteral("expr1001"))), QString() };
    }
    SqlStatement st = m_dm.statement(QStringLiteral("select sum(sl) as expr1001 ,sum(je) as expr1002 from x_djmxlsb"));
    QSqlQuery &q = st.exec();
    if (!q.next())
        return { QStringLiteral("0"), QStringLiteral("0") };
    return { TextConv::sumText(q.value(QStringLiteral("expr1001"))), TextConv::sumText(q.value(QStringLiteral("expr1002"))) };
}

void DraftBill::stampHeader(const BillHeader &header)
{
    // The date is converted before the update is queued, so a bad date writes nothing.
    const QDate date = TextConv::toDate(header.date);
    // No where clause: every draft line gets the same header values. Bill number, type and storage
    // are not touched here.
    m_dm.statement(QStringLiteral("update x_djmxlsb set jsr= :jsr,ywy= :ywy,khmc= :khmc,khdh= :khdh,khdz= :khdz,drq= :drq,"
                                  "sgdh= :sgdh"))
        .bind(QStringLiteral("jsr"), header.handler)
        .bind(QStringLiteral("ywy"), header.salesman)
        .bind(QStringLiteral("khmc"), header.party)
        .bind(QStringLiteral("khdh"), header.phone)
        .bind(QStringLiteral("khdz"), header.address)
        .bind(QStringLiteral("drq"), date)
        .bind(QStringLiteral("sgdh"), header.manualNumber)
        .runLater();
}

// jhdj of the first catalogue row of the batch, or 0 when the batch is not in the catalogue.
double DraftBill::purchasePrice(const BatchKey &key)
{
    SqlStatement st = m_dm.statement(QStringLiteral("select * from x_spmcb where ") + BatchKey::condition());
    key.bind(st);
    QSqlQuery &q = st.exec();
    return q.next() ? q.value(QStringLiteral("jhdj")).toDouble() : 0.0;
}

// Inbound bills pass unchecked. The stock check runs only when its setting is on; the inspection
// hold is checked for every outbound line. Each refusal warns, then throws InputRefused, which the
// callers catch and turn into false. exceptLine is the line being edited, passed on to both
// checks.
void DraftBill::checkStock(const BillHeader &header, const LineFields &line, qint64 exceptLine)
{
    if (!header.outbound)
        return;
    const BatchKey key = BatchKey::of(line);
    if (m_global.stockCheckOn()) {
        const StockCheck::Availability available = StockCheck::of(m_dm, key, header.billNumber, exceptLine);
        if (StockCheck::exceeds(TextConv::toFloat(line.quantity), available)) {
            m_prompter.warn(StockCheck::refusal(key, available));
            throw InputRefused();
        }
    }
    // What inspections keep from sale (not yet accepted, rejected) is not sold.
    if (const QString held = Inspection::saleRefusal(m_dm, key, header.billNumber, TextConv::toFloat(line.quantity), exceptLine);
        !held.isEmpty()) {
        m_prompter.warn(held);
        throw InputRefused();
    }
}

bool DraftBill::confirmExpired(const BillHeader &header, const LineFields &line)
{
    // First the expiry date is tested against today's date.
    bool expired = Expiry::of(line.expiryDate, QDate::currentDate(), 0) == Expiry::State::Expired;
    // With batches required, goods coming in must still be good after the bill's day.
    if (!expired && !header.outbound && m_global.batchRequired()) {
        const std::optional<QDate> expiry = Expiry::parse(line.expiryDate);
        const std::optional<QDate> billDate = Expiry::parse(header.date);
        // An inbound expiry on or before the bill's date counts as expired. If either date does
        // not parse, this rule does not apply.
        expired = expiry && billDate && *expiry <= *billDate;
    }
    if (!expired)
        return true;
    // The default answer is no, and no refuses the line.
    return m_prompter.askDefaultNo(header.outbound ? QStringLiteral("该批号已过有效期，确认要出库吗？")
                                                   : QStringLiteral("该批号已过有效期，确认要入库吗？"));
}

bool DraftBill::confirmLine(const BillHeader &header, LineFields &line)
{
    // Missing fields stop the line before anything is converted or written.
    if (reportMissingLine(m_prompter, header, line, UnitCheck::Required))
        return false;
    if (m_global.batchRequired() && reportMissingBatch(m_prompter, line))
        return false;
    // An amount left empty is its price × quantity, as the page would show it.
    if (line.amount.isEmpty())
        line.amount = lineAmount(line.price.isEmpty() ? QStringLiteral("0") : line.price,
            line.quantity.isEmpty() ? QStringLiteral("0") : line.quantity, m_global.amountDecimals());
    // Done after the amount is filled in: empty price and quantity become "0" in the line the
    // caller gets back.
    line = line.zeroFilled();
    try {
        if (!amountAgrees(m_prompter, m_global.amountDecimals(), LineValues::of(header, line), line))
            return false;
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
        return false;
    }
    // The quality checks below run in this order, and the first refusal ends the confirmation.
    if (!QualityCheck::lineAllowed(m_dm, m_global, m_prompter, header, line))
        return false;
    if (!QualityLock::lineAllowed(m_dm, m_prompter, header, line))
        return false;
    if (!QualityLock::returnAllowed(m_dm, m_prompter, header, line))
        return false;
    if (!QualityCheck::registrationAgrees(m_dm, m_global, m_prompter, line))
        return false;
    if (!confirmExpired(header, line))
        return false;
    // Stored before the stock check, so these two stay in m_global even when the line is refused
    // afterwards.
    m_global.str_ywy = header.salesman;
    m_global.str_skr = header.handler;

    try {
        // No excepted line: the line is new.
        checkStock(header, line);
        const BatchKey key = BatchKey::of(line);
        // Read before the transaction. Only outbound lines store it; inbound lines store jhdj 0.
        const double jhdj = purchasePrice(key);
        const LineValues values = LineValues::of(header, line);

        // The insert and the remembered party, maker and price commit together; a throw before the
        // commit skips it.
        Transaction tx(m_dm.db());
        SqlStatement insert = m_dm.statement(
            QStringLiteral("insert into x_djmxlsb(djh,khmc,khzjh,khdh,khdz,drq,jsr,spmc,spzjh,xhgg,dw,dj,sl,je,ylk,ywy,"
                           "sccj,jx,ph,zl,yxrq,djlx,jhdj,scrq,sgdh)"
                           " values(:djh,:khmc,:khzjh,:khdh,:khdz,:drq,:jsr,:spmc,:spzjh,:xhgg,:dw,:dj,:sl,:je,:ylk,"
                           ":ywy,:sccj,:jx,:ph,:zl,:yxrq,:djlx,:jhdj,:scrq,:sgdh)"));
        bindLineColumns(insert, header, line, values);
        insert.bind(QStringLiteral("ylk"), header.storage)
            .bind(QStringLiteral("ywy"), header.salesman)
            .bind(QStringLiteral("jhdj"), header.outbound ? jhdj : 0.0)
            .bind(QStringLiteral("sgdh"), header.manualNumber)
            .run();
        rememberParty(header);
        rememberMaker(line.maker);
        // A customer price is remembered only on outbound bills and only while customer prices are
        // on.
        if (m_global.customerPricesOn() && header.outbound)
            rememberPrice(header, line, values.price);
        tx.commit();
    } catch (const InputRefused &) {
        return false;
    } catch (const QuvoError &e) {
        m_prompter.warn(e.message());
        return false;
    }
    return true;
}

void DraftBill::rememberParty(const BillHeader &header)
{
    Parties::save(m_dm,
        { header.party, Pinyin::initials(header.party), header.phone, header.address, header.partyKind(),
            Pinyin::alternativeInitials(header.party) });
}

void DraftBill::rememberMaker(const QString &maker)
{
    if (!maker.isEmpty())
        ReferenceTexts::addIfAbsent(
            m_dm, ReferenceTexts::List::Makers, maker, Pinyin::initials(maker), Pinyin::alternativeInitials(maker));
}

void DraftBill::rememberPrice(const BillHeader &header, const LineFields &line, double price)
{
    const BatchKey key = BatchKey::of(line);
    // Delete then insert keeps at most one price per batch and customer in x_jyb.
    SqlStatement del = m_dm.statement(
        QStringLiteral("delete  from x_jyb where ") + BatchKey::condition() + QStringLiteral(" and khmc= :khmc"));
    key.bind(del);
    del.bind(QStringLiteral("khmc"), header.party).run();
    SqlStatement ins = m_dm.statement(QStringLiteral("insert into x_jyb(spmc,xhgg,sccj,ph,pzwj,yxrq,scrq,dj,khmc) "
                                                     "values(:spmc,:xhgg,:sccj,:ph,:pzwj,:yxrq,:scrq,:dj,:khmc)"));
    key.bind(ins);
    ins.bind(QStringLiteral("dj"), price).bind(QStringLiteral("khmc"), header.party).run();
}

std::optional<QString> DraftBill::rememberedPrice(const LineFields &line, const QString &party)
{
    // Nothing while customer prices are off. A query error is swallowed and also gives nothing.
    if (!m_global.customerPricesOn())
        return std::nullopt;
    try {
        SqlStatement st = m_dm.statement(
            QStringLiteral("select dj   from x_jyb where ") + BatchKey::condition() + QStringLiteral(" and khmc= :khmc"));
        BatchKey::of(line).bind(st);
        st.bind(QStringLiteral("khmc"), party);
        const QVariant dj = st.scalar(QStringLiteral("dj"));
        // An invalid value means the customer has no price for this batch.
        if (dj.isValid())
            return TextConv::shortestText(dj.toDouble());
    } catch (const QuvoError &) {
    }
    return std::nullopt;
}

DraftBill::SavedBillExtras DraftBill::savedExtras(const QString &billNumber)
{
    // hasHeader stays false and the texts empty when the bill has no header row.
    SavedBillExtras extras;
    SqlStatement head = m_dm.statement(QStringLiteral("select * from x_djhzb where djh= :djh"));
    head.bind(QStringLiteral("djh"), billNumber);
    QSqlQuery &h = head.exec();
    if (h.next()) {
        extras.hasHeader = true;
        extras.note = h.value(QStringLiteral("bz")).toString();
        extras.storage = h.value(QStringLiteral("ylk")).toString();
        extras.salesman = h.value(QStringLiteral("ywy")).toString();
        extras.manualNumber = h.value(QStringLiteral("sgdh")).toString();
    }
    SqlStatement receipts = m_dm.statement(QStringLiteral("select * from x_hkb where qkdh= :qkdh order by zddh"));
    receipts.bind(QStringLiteral("qkdh"), billNumber);
    QSqlQuery &r = receipts.exec();
    // The payment of the receipt with the lowest zddh of this bill, if any.
    if (r.next())
        extras.firstPayment = TextConv::shortestText(r.value(QStringLiteral("hkje")).toDouble());
    return extras;
}

bool DraftBill::isSaved(const QString &billNumber)
{
    // Tested on the saved lines x_djmxb, not the header.
    SqlStatement st = m_dm.statement(QStringLiteral("select count(*) from x_djmxb where djh= :djh"));
    st.bind(QStringLiteral("djh"), billNumber);
    return st.scalar().toInt() > 0;
}

bool DraftBill::updateLine(qint64 iid, const BillHeader &header, const LineFields &line)
{
    // The amount must agree before the old line is read or anything is written.
    const LineValues values = LineValues::of(header, line);
    if (!amountAgrees(m_prompter, m_global.amountDecimals(), values, line))
        return false;
    if (header.outbound) {
        SqlStatement current = m_dm.statement(QStringLiteral("select * from x_djmxlsb where iid= :iid"));
        current.bind(QStringLiteral("iid"), iid);
        QSqlQuery &q = current.exec();
        const bool found = q.next();
        const QSqlRecord old = found ? q.record() : QSqlRecord();
        // What was already outbound, of this batch and this expiry, was checked when it was entered.
        const bool wasOutbound = found && old.value(QStringLiteral("djlx")).toString() != QStringLiteral("入库单");
        const bool sameBatch = found && BatchKey::fromRecord(old) == BatchKey::of(line);
        const bool sameExpiry = found && old.value(QStringLiteral("yxrq")).toString() == line.expiryDate;
        // A missing old line counts as raised, so every check runs.
        const bool raised = !found || values.quantity > old.value(QStringLiteral("sl")).toDouble();
        // The expiry question is skipped only for an outbound line whose expiry is unchanged.
        if (!(wasOutbound && sameExpiry) && !confirmExpired(header, line))
            return false;
        // Stock is checked again unless the old line was outbound, of the same batch, and its
        // quantity not raised. An outbound 10 of a batch edited to 8 skips the check; edited to
        // 12, it is checked with this line excepted.
        if (!(wasOutbound && sameBatch && !raised)) {
            try {
                checkStock(header, line, iid);
            } catch (const InputRefused &) {
                return false;
            }
        }
    }
    SqlStatement update = m_dm.statement(
        QStringLiteral("update x_djmxlsb set djh= :djh,khmc= :khmc,khzjh= :khzjh,khdh= :khdh,khdz= :khdz,drq= :drq,jsr= :jsr,"
                       "spmc= :spmc,spzjh= :spzjh,xhgg= :xhgg,dw= :dw,dj= :dj,sl= :sl,je= :je, sccj= :sccj,jx= :jx,ph= :ph,"
                       "yxrq= :yxrq,zl= :zl,djlx= :djlx,scrq= :scrq where iid= :iid"));
    bindLineColumns(update, header, line, values);
    // ylk, ywy, jhdj and sgdh keep the values the insert gave them.
    update.bind(QStringLiteral("iid"), iid).run();
    return true;
}

bool DraftBill::deleteLine(qint64 iid, const QString &spec)
{
    // Declined: nothing is deleted and false comes back. An iid that matches no line still returns
    // true.
    if (!m_prompter.ask(QStringLiteral("您确定要删除型号规格为") + spec + QStringLiteral("的一行记录吗？")))
        return false;
    // The line goes at once, outside any transaction of this class.
    m_dm.statement(QStringLiteral("delete from x_djmxlsb where iid= :iid")).bind(QStringLiteral("iid"), iid).run();
    return true;
}
