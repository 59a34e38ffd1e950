#include "faultfixture.h"

#include "gbkcollation.h"
#include "tdemodm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace Fault {

namespace {

const QString kExpiry = QStringLiteral("2028-12-31");
const QString kApproval = QStringLiteral("国械注准1");
const QString kMaker = QStringLiteral("洪达");
const QString kProduced = QStringLiteral("2026-01-01");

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
    static const QList<Batch> batches { { "医用纱布", "10cm", "M1", 100000 }, { "医用口罩", "平面", "M2", 100000 },
        { "注射器", "5ml", "M3", 100000 }, { "体温计", "水银", "M4", 100000 } };
    return batches;
}

const QList<Batch> &openingBatches()
{
    static const QList<Batch> batches { { "棉签", "10支", "O1", 0 }, { "碘伏", "100ml", "O2", 0 }, { "胶布", "2cm", "O3", 0 } };
    return batches;
}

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
    return { QString::fromUtf8(b.name), QString::fromUtf8(b.spec), QString::fromUtf8(b.batch), kExpiry, kApproval, kMaker, kProduced };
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
    QList<Batch> all = movedBatches() + openingBatches();
    all << clearingBatch();
    for (const Batch &b : all) {
        for (const char *table : { "x_spmcb", "x_jxcb" }) {
            const bool catalogue = QLatin1String(table) == QLatin1String("x_spmcb");
            SqlStatement st = dm.statement(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, %2) "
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
    const QString name = QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList broken;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            return { QStringLiteral("cannot open: ") + db.lastError().text() };
        registerGbkCollation(db);
        const QStringList integrity = rows(db, QStringLiteral("PRAGMA integrity_check"));
        if (integrity != QStringList { QStringLiteral("ok") })
            broken << QStringLiteral("integrity: ") + integrity.join(QLatin1Char(';'));
        const std::pair<const char *, QString> rules[] = {
            { "bill without lines or totals not their sums",
                QStringLiteral("select h.djh from x_djhzb h left join (select djh, count(*) n, sum(sl) sl, sum(je) je from x_djmxb "
                               "group by djh) m on m.djh = h.djh where m.n is null or abs(h.zje - m.je) >= 0.005 "
                               "or abs(h.zsl - m.sl) >= 0.000001") },
            { "lines without their bill",
                QStringLiteral("select distinct djh from x_djmxb where djh not in (select djh from x_djhzb)") },
            { "paid not the sum of receipts",
                QStringLiteral("select h.djh from x_djhzb h where abs(h.yfkje - coalesce((select sum(hkje) from x_hkb "
                               "where qkdh = h.djh), 0)) >= 0.005 or abs(h.wfkje - (h.zje - h.yfkje)) >= 0.005") },
            { "more than one stock row for a batch",
                QStringLiteral("select spmc || ph from x_jxcb group by spmc, xhgg, ph, yxrq, pzwj, sccj, scrq having count(*) > 1") },
        };
        for (const auto &[rule, sql] : rules) {
            const QStringList found = rows(db, sql);
            if (!found.isEmpty())
                broken << QLatin1String(rule) + QStringLiteral(": ") + found.mid(0, 5).join(QLatin1Char(','));
        }
        for (const Batch &b : movedBatches()) {
            const QString key = QStringLiteral("spmc='%1' and xhgg='%2' and ph='%3'")
                                    .arg(QString::fromUtf8(b.name), QString::fromUtf8(b.spec), QString::fromUtf8(b.batch));
            const QStringList expected = rows(db,
                QStringLiteral("select %1 + coalesce((select sum(case djlx when '入库单' then sl else -sl end) from x_djmxb "
                               "where %2), 0) + coalesce((select sum(pdsl - kcsl) from x_ckpdb where %2), 0)")
                    .arg(b.initialStock)
                    .arg(key));
            const QStringList stock = rows(db, QStringLiteral("select sl from x_jxcb where %1").arg(key));
            if (stock.size() != 1 || expected.size() != 1 || qAbs(stock.first().toDouble() - expected.first().toDouble()) > 1e-6)
                broken << QStringLiteral("stock of %1: %2, movements say %3")
                              .arg(QString::fromUtf8(b.batch), stock.join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
        }
        for (int k = 0; k < openingBatches().size(); ++k) {
            const double sl = stockOf(db, openingBatches()[k]);
            if (sl != 0 && sl != openingQuantity(k))
                broken << QStringLiteral("opening stock of %1: %2").arg(QString::fromUtf8(openingBatches()[k].batch)).arg(sl);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return broken;
}

} // namespace Fault
