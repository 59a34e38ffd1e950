/*
 * Builds the benchmarks' SQLite trade database once for each size and provides helpers that load a
 * bill draft and produce GBK text. tradeDatabase names the file after its size and calls generate
 * only when that file is missing. generate fills the catalogue and stock with batches, then walks
 * day by day writing bill lines, receipt bookings and bill heads, then stores alternative
 * initials, and last sets the draft table's id counter. Every name comes from the fixed lists
 * below, and the random generator has a fixed seed, so the same size gives the same rows apart
 * from dates, which count back from today.
 */
#include "benchdata.h"

#include "gbk.h"
#include "newdatabase.h"
#include "pinyin.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace {

const QStringList kProducts = { QStringLiteral("一次性使用无菌注射器"), QStringLiteral("医用外科口罩"),
    QStringLiteral("医用脱脂纱布"), QStringLiteral("电子血压计"), QStringLiteral("血糖试纸"), QStringLiteral("输液器"),
    QStringLiteral("医用棉签"), QStringLiteral("红外体温计"), QStringLiteral("医用胶带"), QStringLiteral("导尿包"),
    QStringLiteral("阿莫西林胶囊"), QStringLiteral("复方丹参片"), QStringLiteral("板蓝根颗粒"), QStringLiteral("碘伏消毒液") };
const QStringList kMakers = { QStringLiteral("江西洪达医疗器械集团有限公司"),
    QStringLiteral("山东威高集团医用高分子制品股份有限公司"), QStringLiteral("稳健医疗用品股份有限公司"),
    QStringLiteral("鱼跃医疗设备股份有限公司"), QStringLiteral("华润三九医药股份有限公司") };
// A shop's customers and suppliers: the five named ones and about a hundred more.
const QStringList kParties = [] {
    // Besides these five, the loops add 13 cities × 8 kinds = 104 combined names, 109 parties in
    // all.
    QStringList parties = { QStringLiteral("杭州市第一人民医院"), QStringLiteral("西湖区社区卫生服务中心"),
        QStringLiteral("康健大药房"), QStringLiteral("仁和诊所"), QStringLiteral("浙江英特药业有限责任公司") };
    const QStringList cities = { QStringLiteral("宁波"), QStringLiteral("温州"), QStringLiteral("绍兴"), QStringLiteral("湖州"),
        QStringLiteral("嘉兴"), QStringLiteral("金华"), QStringLiteral("衢州"), QStringLiteral("舟山"), QStringLiteral("台州"),
        QStringLiteral("丽水"), QStringLiteral("义乌"), QStringLiteral("余杭"), QStringLiteral("萧山") };
    const QStringList kinds = { QStringLiteral("市人民医院"), QStringLiteral("市中医院"), QStringLiteral("康复诊所"),
        QStringLiteral("大药房"), QStringLiteral("社区卫生服务中心"), QStringLiteral("医疗器械有限公司"),
        QStringLiteral("妇幼保健院"), QStringLiteral("口腔门诊部") };
    for (const QString &city : cities) {
        for (const QString &kind : kinds)
            parties << city + kind;
    }
    return parties;
}();

// Pinyin initials of the few names the data uses, worked out once each.
QString initialsOf(const QString &name)
{
    // The cache lives for the whole run, so each distinct name calls Pinyin::initials once and
    // later lookups return the stored string.
    static QHash<QString, QString> known;
    auto it = known.find(name);
    if (it == known.end())
        it = known.insert(name, Pinyin::initials(name));
    return *it;
}

// On failure it prints the query's driver error and exits with status 1, so generation never goes
// on past a failed statement.
void check(QSqlQuery &q, bool ok)
{
    if (!ok) {
        std::fprintf(stderr, "bench data: %s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

void generate(const QString &file, const BenchData::Size &size)
{
    QString error;
    // The new file gets the program's schema first; if that fails the process ends before any
    // connection is opened.
    if (!createNewDatabase(file, QStringLiteral("1234"), &error)) {
        std::fprintf(stderr, "bench data: %s\n", qPrintable(error));
        std::exit(1);
    }
    std::fprintf(stderr, "making the benchmark database %s …\n", qPrintable(file));
    {
        // A connection of its own name keeps it apart from any default connection; the block
        // around it ends so nothing still uses the connection when it is removed below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("benchgen"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        // With the journal and syncing off and all rows in one transaction, the one-off bulk load
        // gives up durability for speed.
        q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.transaction();
        // The fixed seed makes parties, line counts, batches and quantities repeat from run to
        // run.
        QRandomGenerator rng(42);

        // Derives batch i's seven key fields from i alone, in the order name, spec, lot, expiry,
        // registration, maker, production date. For example, i = 100 gives kProducts[2], "4ml/支",
        // "P000100", "2029-5-01" (month not padded), registration suffix 100 and kMakers[0].
        auto batch = [&](int i, QStringList *key) {
            *key = { kProducts[i % kProducts.size()], QStringLiteral("%1ml/支").arg(i % 97 + 1),
                QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("2029-%1-01").arg(i % 12 + 1),
                QStringLiteral("国械注准2024%1").arg(i % 1000), kMakers[i % kMakers.size()], QStringLiteral("2025-01-01") };
        };
        check(q,
            q.prepare(QStringLiteral("insert into x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, pyzjh, dw, dj, jhdj) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, '支', ?, ?)")));
        QSqlQuery stock(db);
        check(stock,
            stock.prepare(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, sl, je) "
                                         "values (?, ?, ?, ?, ?, ?, ?, '支', ?, ?)")));
        // Each batch gets one catalogue row (price 12.5, purchase price 10) and one stock row of
        // 100 units worth 1000. Both statements take the key in their first seven positions.
        for (int i = 0; i < size.batches; ++i) {
            QStringList key;
            batch(i, &key);
            for (int k = 0; k < 7; ++k) {
                q.bindValue(k, key[k]);
                stock.bindValue(k, key[k]);
            }
            q.bindValue(7, Pinyin::initials(key[0]));
            q.bindValue(8, 12.5);
            q.bindValue(9, 10.0);
            stock.bindValue(7, 100.0);
            stock.bindValue(8, 1000.0);
            check(q, q.exec());
            check(stock, stock.exec());
        }

        QSqlQuery line(db);
        check(line,
            line.prepare(QStringLiteral(
                "insert into x_djmxb (djh, khmc, khzjh, drq, jsr, spmc, spzjh, xhgg, dw, dj, sl, je, sccj, ph, zl, "
                "yxrq, djlx, jhdj, scrq) values (?, ?, ?, ?, '张三', ?, ?, ?, '支', 12.5, ?, ?, ?, ?, ?, ?, ?, 10, ?)")));
        QSqlQuery head(db);
        check(head,
            head.prepare(QStringLiteral("insert into x_djhzb (djh, khmc, khzjh, drq, jsr, zsl, zje, djlx, yfkje, wfkje) "
                                        "values (?, ?, ?, ?, '张三', ?, ?, ?, ?, ?)")));
        QSqlQuery booking(db);
        check(booking,
            booking.prepare(QStringLiteral("insert into x_hkb (zddh, qkdh, zy, hkje, djrq, czy, khmc, bz) "
                                           "values (?, ?, ?, ?, ?, '005', ?, ?)")));
        int bookings = 0;
        const int days = size.years * 365;
        const QDate first = QDate::currentDate().addDays(-days);
        // With the defaults, 2000000 / 3650 = 547, plus 1 gives 548 per day. 548 × 3650 = 2000200,
        // so the lines fit into the days, and both loops stop once `written` reaches `lines`,
        // leaving the last days short or empty.
        const int perDay = size.lines / days + 1;
        int written = 0;
        for (int d = 0; d < days && written < size.lines; ++d) {
            const QDate day = first.addDays(d);
            int bill = 0;
            // `bill` numbers the day's bills and `n` counts the day's lines; a bill can be cut
            // short when the day's quota or the total runs out.
            for (int n = 0; n < perDay && written < size.lines; ++bill) {
                // Date plus a six-digit bill number, for example "20200305000001" for the first
                // bill of that day.
                const QString djh
                    = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(bill + 1, 6, 10, QLatin1Char('0'));
                const QString party = kParties[rng.bounded(kParties.size())];
                // Bills 0, 4, 8 and so on are inbound; the rest are outbound.
                const QString type = bill % 4 == 0 ? QStringLiteral("入库单") : QStringLiteral("出库单");
                const int count = 5 + rng.bounded(10);
                double total = 0;
                for (int k = 0; k < count && n < perDay && written < size.lines; ++k, ++n, ++written) {
                    QStringList key;
                    batch(rng.bounded(size.batches), &key);
                    const double sl = 1 + rng.bounded(20);
                    total += sl * 12.5;
                    // The order follows the placeholders: the lot key[2] goes to ph and the
                    // registration key[4] goes to zl.
                    const QVariant values[] = { djh, party, initialsOf(party), TextConv::dateText(day), key[0],
                        initialsOf(key[0]), key[1], sl, sl * 12.5, key[5], key[2], key[4], key[3], type, key[6] };
                    for (int v = 0; v < 15; ++v)
                        line.bindValue(v, values[v]);
                    check(line, line.exec());
                }
                // About one and a half bookings per bill: a deposit, every other bill a
                // later payment, and a fifth of the bills left partly open.
                const double deposit = std::floor(total * 0.5);
                // For example, with total 250 the deposit is 125. Bill 10 (even and a multiple of
                // 5) books 250 − 125 − 25 = 100 later, leaving 25 open. Bill 3 books nothing
                // later, leaving 125 open.
                const double later = bill % 2 == 0 ? total - deposit - (bill % 5 == 0 ? 25.0 : 0.0) : 0.0;
                // Outbound bills book receivables and inbound bills book payables.
                const QString direction = type == QStringLiteral("出库单") ? QStringLiteral("应收款") : QStringLiteral("应付款");
                for (const auto &[amount, when, summary] : { std::tuple { deposit, day, QStringLiteral("定金") },
                         std::tuple { later, day.addDays(20), QStringLiteral("货款") } }) {
                    // A zero amount, such as the later payment of an odd bill, writes no booking
                    // row.
                    if (amount == 0.0)
                        continue;
                    // Booking numbers count across the whole database; the pre-increment makes the
                    // first one "HK000000000001".
                    const QVariant bv[] = { QStringLiteral("HK%1").arg(++bookings, 12, 10, QLatin1Char('0')), djh, summary,
                        amount, TextConv::dateText(when), party, direction };
                    for (int v = 0; v < 7; ++v)
                        booking.bindValue(v, bv[v]);
                    check(booking, booking.exec());
                }
                const double paid = deposit + later;
                // The head's paid and open amounts are the bookings' sum and the rest of the
                // total.
                const QVariant hv[]
                    = { djh, party, initialsOf(party), TextConv::dateText(day), count, total, type, paid, total - paid };
                for (int v = 0; v < 9; ++v)
                    head.bindValue(v, hv[v]);
                check(head, head.exec());
            }
        }
        // The other initials of every name, as the program keeps them when it saves one.
        QSqlQuery alternative(db);
        check(alternative,
            alternative.prepare(QStringLiteral("insert into x_dyzjb (mc, zjh) values (?, ?) on conflict do nothing")));
        // Every fixed name gets a row for each alternative initials string. A pair the table
        // rejects as a conflict is skipped instead of failing check.
        for (const QStringList *names : { &kParties, &kProducts, &kMakers }) {
            for (const QString &name : *names) {
                for (const QString &variant : Pinyin::alternativeInitials(name)) {
                    alternative.bindValue(0, name);
                    alternative.bindValue(1, variant);
                    check(alternative, alternative.exec());
                }
            }
        }
        // Finished statements are dropped so none stays open on the connection when it is closed
        // and removed.
        alternative = QSqlQuery();
        // Lines reach x_djmxb only through the draft, so the draft's ids run ahead of them.
        q.exec(QStringLiteral("delete from sqlite_sequence where name='x_djmxlsb'"));
        q.exec(QStringLiteral("insert into sqlite_sequence (name, seq) select 'x_djmxlsb', max(iid) from x_djmxb"));
        db.commit();
        // ANALYZE runs after the commit so the planner's statistics cover the full data.
        q.exec(QStringLiteral("ANALYZE"));
        q = QSqlQuery();
        stock = QSqlQuery();
        line = QSqlQuery();
        head = QSqlQuery();
        booking = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("benchgen"));
}

} // namespace

void YesPrompter::warn(const QString &text)
{
    std::fprintf(stderr, "warn: %s\n", qPrintable(text));
}

namespace BenchData {

QString tradeDatabase(const Size &size)
{
    // The folder sits beside the executable; mkpath also succeeds when it already exists.
    const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-data"));
    QDir().mkpath(dir);
    // All three sizes are in the name, so the defaults give "trade-10y-2000000l-20000b-v5.mdb".
    // Each size has its own file, and an existing file is reused without any check.
    const QString file
        = QDir(dir).filePath(QStringLiteral("trade-%1y-%2l-%3b-v5.mdb").arg(size.years).arg(size.lines).arg(size.batches));
    if (!QFile::exists(file))
        generate(file, size);
    return file;
}

QByteArray mixedGbkText(int bytes)
{
    QString chunk;
    // Each product is paired with a maker chosen by the length of its name; the chunk is encoded
    // once and then repeated.
    for (const QString &p : kProducts)
        chunk += p + QStringLiteral(" 5ml×100支，") + kMakers[p.size() % kMakers.size()] + QStringLiteral("（国械注准）ABC-12 ");
    const QByteArray gbk = Gbk::encode(chunk);
    QByteArray text;
    text.reserve(bytes + gbk.size());
    // Whole copies are appended, so for a positive `bytes` the result is between bytes and bytes +
    // gbk.size() − 1 long, which the reserve covers. Zero or a negative value gives an empty
    // array.
    while (text.size() < bytes)
        text += gbk;
    return text;
}

void draft200(TDemoDM &dm, const QString &djh, const QString &party, const QString &date, int share)
{
    // The whole draft is cleared first, so anything already in it is lost.
    dm.statement(QStringLiteral("delete from x_djmxlsb")).run();
    // Takes up to 200 catalogue rows whose iid leaves remainder `share` mod 100, each with
    // quantity 2 and amount twice its price. A share above 99 matches no row.
    dm.statement(
          QStringLiteral("insert into x_djmxlsb (djh, khmc, drq, spmc, xhgg, dw, dj, sl, je, ph, zl, yxrq, sccj, scrq, djlx) "
                         "select :djh, :khmc, :drq, spmc, xhgg, dw, dj, 2, dj * 2, ph, pzwj, yxrq, sccj, scrq, '出库单' "
                         "from x_spmcb where iid % 100 = :share limit 200"))
        .bind(QStringLiteral("djh"), djh)
        .bind(QStringLiteral("khmc"), party)
        .bind(QStringLiteral("drq"), date)
        .bind(QStringLiteral("share"), share)
        .run();
}

} // namespace BenchData
