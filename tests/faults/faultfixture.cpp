/*
 * Supplies the fault tests' fixed data and the checks run after an interruption. The batch tables
 * feed seed(), which writes one catalogue row and one stock row for each batch, and they also feed
 * keyOf()/lineOf(), so every bill line matches a seeded row. Operations drives the program's own
 * writing classes with a YesPrompter, picking each step from its seeded generator. brokenRules()
 * then rereads the database and reports every rule that fails, so seed() must run before any
 * operation.
 */
#include "faultfixture.h"

#include "bookings.h"
#include "clearing.h"
#include "draftbill.h"
#include "gbkcollation.h"
#include "numbering.h"
#include "prompter.h"
#include "savedbills.h"
#include "sqldialect.h"
#include "stocktaking.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"

#include <QDate>
#include <QRandomGenerator>
#include <cstdio>

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace Fault {

namespace {

    // Shared by every batch's key and line, so a bill line always names the same batch as its
    // seeded rows.
    const QString kExpiry = QStringLiteral("2028-12-31");
    const QString kApproval = QStringLiteral("国械注准1");
    const QString kMaker = QStringLiteral("洪达");
    const QString kProduced = QStringLiteral("2026-01-01");

    // Returns the first column of each row as text. A failed query comes back as one "query
    // failed" entry, so it shows up as a broken rule instead of an empty, passing result.
    QStringList rows(QSqlDatabase &db, const QString &sql)
    {
        QStringList out;
        QSqlQuery q(db);
        if (!q.exec(sql))
            return { QStringLiteral("query failed: ") + q.lastError().text() + QStringLiteral(" — ") + sql };
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

} // namespace

const QList<Batch> &movedBatches()
{
    // Each moved batch starts with 100000 in stock, which brokenRules takes as the base of its
    // expected stock.
    static const QList<Batch> batches { { "医用纱布", "10cm", "M1", 100000 }, { "医用口罩", "平面", "M2", 100000 },
        { "注射器", "5ml", "M3", 100000 }, { "体温计", "水银", "M4", 100000 } };
    return batches;
}

const QList<Batch> &openingBatches()
{
    static const QList<Batch> batches { { "棉签", "10支", "O1", 0 }, { "碘伏", "100ml", "O2", 0 }, { "胶布", "2cm", "O3", 0 } };
    return batches;
}

// The opening quantity grows with the index: k=0 gives 10, k=2 gives 30.
double openingQuantity(int k)
{
    return 10.0 * (k + 1);
}

const Batch &clearingBatch()
{
    static const Batch batch { "绷带", "5cm", "C1", 0 };
    return batch;
}

BatchKey keyOf(const Batch &b)
{
    return { QString::fromUtf8(b.name), QString::fromUtf8(b.spec), QString::fromUtf8(b.batch), kExpiry, kApproval, kMaker,
        kProduced };
}

LineFields lineOf(const Batch &b)
{
    LineFields f;
    f.name = QString::fromUtf8(b.name);
    f.spec = QString::fromUtf8(b.spec);
    f.unit = QStringLiteral("支");
    f.batch = QString::fromUtf8(b.batch);
    f.expiryDate = kExpiry;
    f.approval = kApproval;
    f.maker = kMaker;
    f.productionDate = kProduced;
    return f;
}

double stockOf(const QSqlDatabase &db, const Batch &b)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select sl from x_jxcb where spmc=? and xhgg=? and ph=?"));
    q.addBindValue(QString::fromUtf8(b.name));
    q.addBindValue(QString::fromUtf8(b.spec));
    q.addBindValue(QString::fromUtf8(b.batch));
    return q.exec() && q.next() ? q.value(0).toDouble() : 0;
}

void seed(TDemoDM &dm)
{
    // Eight batches in all: four moved, three opening and the clearing batch.
    QList<Batch> all = movedBatches() + openingBatches();
    all << clearingBatch();
    for (const Batch &b : all) {
        for (const char *table : { "x_spmcb", "x_jxcb" }) {
            const bool catalogue = QLatin1String(table) == QLatin1String("x_spmcb");
            // Catalogue rows get fixed prices (dj 3, jhdj 2). Stock rows bind :sl twice, so je is
            // twice the initial stock, e.g. 100000 gives je 200000.
            SqlStatement st
                = dm.statement(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, %2) "
                                              "values (:spmc, :xhgg, :ph, :yxrq, :pzwj, :sccj, :scrq, '支', %3)")
                                   .arg(QLatin1String(table), catalogue ? QStringLiteral("dj, jhdj") : QStringLiteral("sl, je"),
                                       catalogue ? QStringLiteral("3, 2") : QStringLiteral(":sl, :sl * 2")));
            keyOf(b).bind(st);
            if (!catalogue)
                st.bind(QStringLiteral("sl"), b.initialStock);
            st.run();
        }
    }
}

QStringList brokenRules(const QString &file)
{
    // A fresh connection name per call keeps it apart from any other connection Qt has registered.
    const QString name = QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList broken;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            return { QStringLiteral("cannot open: ") + db.lastError().text() };
        // The collation is registered on the connection before any check query runs.
        registerGbkCollation(db);
        broken = brokenRules(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return broken;
}

QStringList brokenRules(QSqlDatabase &db)
{
    QStringList broken;
    if (SqlDialect::engineOf(db) == SqlDialect::Engine::SQLite) {
        // A healthy SQLite file answers with exactly one row, "ok".
        const QStringList integrity = rows(db, QStringLiteral("PRAGMA integrity_check"));
        if (integrity != QStringList { QStringLiteral("ok") })
            broken << QStringLiteral("integrity: ") + integrity.join(QLatin1Char(';'));
    }
    // Each query returns the offending keys. Money is compared to within 0.005 and quantities to
    // within 0.000001. In the first rule, the left join leaves m.n null for a bill with no lines.
    const std::pair<const char *, QString> rules[] = {
        { "bill without lines or totals not their sums",
            QStringLiteral("select h.djh from x_djhzb h left join (select djh, count(*) n, sum(sl) sl, "
                           "sum(je) je from x_djmxb "
                           "group by djh) m on m.djh = h.djh where m.n is null or abs(h.zje - m.je) >= 0.005 "
                           "or abs(h.zsl - m.sl) >= 0.000001") },
        { "lines without their bill",
            QStringLiteral("select distinct djh from x_djmxb where djh not in (select djh from x_djhzb)") },
        { "paid not the sum of receipts",
            QStringLiteral("select h.djh from x_djhzb h where abs(h.yfkje - coalesce((select sum(hkje) from x_hkb "
                           "where qkdh = h.djh), 0)) >= 0.005 or abs(h.wfkje - (h.zje - h.yfkje)) >= 0.005") },
        { "more than one stock row for a batch",
            QStringLiteral("select spmc || ph from x_jxcb group by spmc, xhgg, ph, yxrq, pzwj, sccj, scrq "
                           "having count(*) > 1") },
    };
    for (const auto &[rule, sql] : rules) {
        const QStringList found = rows(db, sql);
        if (!found.isEmpty())
            broken << QLatin1String(rule) + QStringLiteral(": ") + found.mid(0, 5).join(QLatin1Char(','));
    }
    for (const Batch &b : movedBatches()) {
        // The batch names are written straight into the SQL, which works because none of them
        // contains a quote.
        const QString key = QStringLiteral("spmc='%1' and xhgg='%2' and ph='%3'")
                                .arg(QString::fromUtf8(b.name), QString::fromUtf8(b.spec), QString::fromUtf8(b.batch));
        // The expected stock adds inbound lines, subtracts every other bill type and adds each
        // count's difference. For example, 100000 + 5 in − 3 out + (98 − 100) counted gives
        // 100000.
        const QStringList expected = rows(db,
            QStringLiteral("select %1 + coalesce((select sum(case djlx when '入库单' then sl else -sl end) from x_djmxb "
                           "where %2), 0) + coalesce((select sum(pdsl - kcsl) from x_ckpdb where %2), 0)")
                .arg(b.initialStock)
                .arg(key));
        const QStringList stock = rows(db, QStringLiteral("select sl from x_jxcb where %1").arg(key));
        // This also fails when the batch has no stock row or several, or when the expectation
        // query failed.
        if (stock.size() != 1 || expected.size() != 1 || qAbs(stock.first().toDouble() - expected.first().toDouble()) > 1e-6)
            broken << QStringLiteral("stock of %1: %2, movements say %3")
                          .arg(QString::fromUtf8(b.batch), stock.join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
    }
    for (int k = 0; k < openingBatches().size(); ++k) {
        const double sl = stockOf(db, openingBatches()[k]);
        // An opening batch passes when it holds 0 or its own quantity, e.g. 0 or 20 for O2.
        if (sl != 0 && sl != openingQuantity(k))
            broken << QStringLiteral("opening stock of %1: %2").arg(QString::fromUtf8(openingBatches()[k].batch)).arg(sl);
    }
    return broken;
}

namespace {

    QString pick(TDemoDM &dm, const QString &sql)
    {
        QSqlQuery q(dm.db());
        // Returns an empty string when the query fails or finds no rows; callers take that as
        // nothing to act on.
        return q.exec(sql) && q.next() ? q.value(0).toString() : QString();
    }

} // namespace

void YesPrompter::warn(const QString &text)
{
    // Keeps the text so callers can show what the user would have read.
    last = text;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

Operations::Operations(TDemoDM &dm, TGlobal &global, quint32 seed)
    : m_dm(dm)
    , m_global(global)
    , m_random(seed)
{
}

QString Operations::newBill(const QString &date, bool clearable)
{
    DraftBill draft(m_dm, m_global, m_prompter);
    draft.clear();
    BillHeader h;
    // A clearable bill is always outbound; any other bill is outbound or inbound with equal odds.
    h.outbound = clearable || m_random.bounded(2) == 0;
    h.date = date;
    // The bill number is taken from the draft before any line is confirmed.
    h.billNumber = draft.nextBillNumberText();
    h.party = (h.outbound ? QStringLiteral("客户") : QStringLiteral("供应商")) + QString::number(m_random.bounded(5));
    h.handler = QStringLiteral("张三");
    // A clearable bill has two lines, both on the clearing batch; any other bill has 1–30 lines on
    // random moved batches.
    const int lines = clearable ? 2 : 1 + m_random.bounded(30);
    double total = 0;
    for (int i = 0; i < lines; ++i) {
        const Fault::Batch &b = clearable ? Fault::clearingBatch() : Fault::movedBatches()[m_random.bounded(4)];
        LineFields line = Fault::lineOf(b);
        const int quantity = 1 + m_random.bounded(20);
        // The price runs from 1.00 to 5.99. The amount is rounded half-even to cents, and the
        // total sums those rounded amounts.
        const double price = 1 + m_random.bounded(500) / 100.0;
        line.price = TextConv::shortestText(price);
        line.quantity = QString::number(quantity);
        line.amount = TextConv::shortestText(TextConv::roundHalfEven(price * quantity, 2));
        total += line.amount.toDouble();
        draft.confirmLine(h, line);
    }
    // Pays none, half or all of the total. For example, a total of 12.34 with a roll of 1 pays
    // 6.17.
    h.paid = TextConv::shortestText(TextConv::roundHalfEven(total * m_random.bounded(3) / 2.0, 2));
    SavedBills saved(m_dm, m_global, m_prompter);
    const bool done = saved.save(h);
    // Emptying the draft after saving means the next operation starts from an empty draft.
    draft.clear();
    return done ? saved.savedNumber() : QString();
}

bool Operations::sell(double quantity, const QString &paid)
{
    DraftBill draft(m_dm, m_global, m_prompter);
    draft.clear();
    BillHeader h;
    h.date = TextConv::dateText(QDate::currentDate());
    h.billNumber = draft.nextBillNumberText();
    h.party = QStringLiteral("客户甲");
    h.handler = QStringLiteral("张三");
    h.paid = paid;
    LineFields line = lineOf(movedBatches().first());
    // With a price of 1, the amount equals the quantity.
    line.price = QStringLiteral("1");
    line.quantity = TextConv::shortestText(quantity);
    line.amount = line.quantity;
    // If the line is not accepted, nothing is saved and false is returned.
    if (!draft.confirmLine(h, line))
        return false;
    const bool done = SavedBills(m_dm, m_global, m_prompter).save(h);
    draft.clear();
    return done;
}

void Operations::resave()
{
    // Any saved bill may be chosen; with none saved there is nothing to do.
    const QString number = pick(m_dm, QStringLiteral("select djh from x_djhzb order by random() limit 1"));
    if (number.isEmpty())
        return;
    SavedBills saved(m_dm, m_global, m_prompter);
    DraftBill draft(m_dm, m_global, m_prompter);
    saved.copyToDraft(number);
    QSqlQuery q(m_dm.db());
    q.exec(QStringLiteral("select * from x_djmxlsb order by random() limit 1"));
    if (!q.next())
        return;
    // Header and line are both rebuilt from one randomly chosen row of x_djmxlsb. That line gets a
    // new quantity of 1–20 and an amount recomputed from its price.
    BillHeader h = BillHeader::fromLine(q.record());
    LineFields line = LineFields::fromLine(q.record());
    const int quantity = 1 + m_random.bounded(20);
    line.quantity = QString::number(quantity);
    line.amount = TextConv::shortestText(TextConv::roundHalfEven(line.price.toDouble() * quantity, 2));
    draft.updateLine(q.value(QStringLiteral("iid")).toLongLong(), h, line);
    // The paid amount becomes a random whole number from 0 to 99. The result of the save is not
    // checked.
    h.paid = QString::number(m_random.bounded(100));
    saved.save(h);
    draft.clear();
}

void Operations::deleteBill()
{
    const QString number = pick(m_dm, QStringLiteral("select djh from x_djhzb order by random() limit 1"));
    if (number.isEmpty())
        return;
    SavedBills saved(m_dm, m_global, m_prompter);
    saved.copyToDraft(number);
    // deleteBill is told whether the draft's first row found is an outbound bill.
    saved.deleteBill(pick(m_dm, QStringLiteral("select djlx from x_djmxlsb limit 1")) == QStringLiteral("出库单"));
}

void Operations::book()
{
    QSqlQuery q(m_dm.db());
    q.exec(QStringLiteral("select djh, khmc, djlx from x_djhzb order by random() limit 1"));
    if (!q.next())
        return;
    Bookings::Entry e;
    // Outbound bills get a receipt, every other bill a payment.
    e.direction = q.value(2).toString() == QStringLiteral("出库单") ? Bookings::Direction::Receipt : Bookings::Direction::Payment;
    e.billNumber = q.value(0).toString();
    e.party = q.value(1).toString();
    e.autoNumber = Numbering::nextReceiptNumber(m_dm);
    e.amount = QString::number(1 + m_random.bounded(50));
    e.summary = QStringLiteral("货款");
    e.date = TextConv::dateText(QDate::currentDate());
    // Releases the active query on the connection before Bookings writes.
    q = QSqlQuery();
    Bookings(m_dm, m_prompter).book(e);
}

void Operations::unbook()
{
    const QString number = pick(m_dm, QStringLiteral("select zddh from x_hkb order by random() limit 1"));
    if (!number.isEmpty())
        Bookings(m_dm, m_prompter).remove(number);
}

void Operations::count()
{
    const Fault::Batch &b = Fault::movedBatches()[m_random.bounded(4)];
    const double stock = Fault::stockOf(m_dm.db(), b);
    Stocktaking::Count c;
    c.key = Fault::keyOf(b);
    c.unit = QStringLiteral("支");
    c.bookQuantity = TextConv::shortestText(stock);
    // The counted figure is the book stock plus a whole number from −10 to +10.
    c.counted = TextConv::shortestText(stock + m_random.bounded(21) - 10);
    Stocktaking::record(m_dm, m_prompter, c);
}

void Operations::uncount()
{
    const QString iid = pick(m_dm, QStringLiteral("select iid from x_ckpdb order by random() limit 1"));
    if (!iid.isEmpty())
        Stocktaking::remove(m_dm, iid.toLongLong());
}

void Operations::opening()
{
    const int k = m_random.bounded(3);
    const Fault::Batch &b = Fault::openingBatches()[k];
    // Passes the batch's current stock as the book figure and its opening quantity as the new one.
    Stocktaking::setOpeningStock(m_dm, m_prompter, Fault::keyOf(b), TextConv::shortestText(Fault::stockOf(m_dm.db(), b)),
        QString::number(Fault::openingQuantity(k)));
}

void Operations::clear()
{
    // The date range covers only 2001, the year of the clearable bills.
    Clearing::clearBills(m_dm, m_prompter, QStringLiteral("2001-01-01"), QStringLiteral("2001-12-31"));
}

void Operations::runOne()
{
    // The roll splits 100 ways: 30 new bills today, 8 clearable bills, 15 re-saves, 8 deletions,
    // 12 bookings, 5 removals, 10 counts, 3 uncounts, 5 openings, 4 clearings.
    const int roll = m_random.bounded(100);
    const QString today = TextConv::dateText(QDate::currentDate());
    if (roll < 30)
        newBill(today, false);
    else if (roll < 38)
        newBill(QStringLiteral("2001-01-0%1").arg(1 + m_random.bounded(9)), true);
    else if (roll < 53)
        resave();
    else if (roll < 61)
        deleteBill();
    else if (roll < 73)
        book();
    else if (roll < 78)
        unbook();
    else if (roll < 88)
        count();
    else if (roll < 91)
        uncount();
    else if (roll < 96)
        opening();
    else
        clear();
}

} // namespace Fault
