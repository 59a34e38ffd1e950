#include "tdemodm.h"

#include "expiry.h"
#include "gbkcollation.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

const QString TDemoDM::kConnectionName = QStringLiteral("democnn");

TDemoDM::TDemoDM(const QString &databaseFile, QObject *parent)
    : QObject(parent)
    , qsplsb(makeQuery("qsplsb"))
    , qdjcx(makeQuery("qdjcx"))
    , qdjhz(makeQuery("qdjhz"))
    , qhkmxcx(makeQuery("qhkmxcx"))
    , qtj(makeQuery("qtj"))
    , qpd(makeQuery("qpd"))
    , qphzs(makeQuery("qphzs"))
    , qfx(makeQuery("qfx"))
    , qllcx(makeQuery("qllcx"))
    , qzqk(makeQuery("qzqk"))
    , qhkmx(makeQuery("qhkmx"))
    , qkh2(makeQuery("qkh2"))
    , qsp(makeQuery("qsp"))
    , qzg(makeQuery("qzg"))
    , qcj(makeQuery("qcj"))
    , qwj(makeQuery("qwj"))
    , qdckh(makeQuery("qdckh"))
    , qdcsp(makeQuery("qdcsp"))
    , qdccj(makeQuery("qdccj"))
    , qzy(makeQuery("qzy"))
    , qkh(makeQuery("qkh"))
    , qdd(makeQuery("qdd"))
    , m_file(databaseFile)
{
    setObjectName(QStringLiteral("DemoDM"));
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
}

TDemoDM::~TDemoDM()
{
    closeConnection();
    QSqlDatabase::removeDatabase(kConnectionName);
}

NamedQuery *TDemoDM::makeQuery(const char *name)
{
    auto *q = new NamedQuery(QString::fromLatin1(name), this);
    q->setConnectionName(kConnectionName);
    return q;
}

void TDemoDM::closeAllQueries()
{
    for (NamedQuery *q : findChildren<NamedQuery *>(QString(), Qt::FindDirectChildrenOnly))
        q->close();
}

void TDemoDM::ensureSearchIndexes(const QSqlDatabase &db)
{
    // The start-of-text searches of the list pages ("like :x" with text + "%") are
    // served by NOCASE indexes. A file made before they existed gets them here; a
    // file that cannot be written is worked with as it is.
    static const char *const indexes[] = {
        "CREATE INDEX IF NOT EXISTS x_djmxb_khmc_nocase ON x_djmxb (khmc COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS x_djmxb_khzjh_nocase ON x_djmxb (khzjh COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS x_djmxb_spmc_nocase ON x_djmxb (spmc COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS x_djmxb_spzjh_nocase ON x_djmxb (spzjh COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS x_djmxb_khmc ON x_djmxb (khmc)",
        "CREATE INDEX IF NOT EXISTS x_djhzb_khmc_nocase ON x_djhzb (khmc COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS x_djhzb_khzjh_nocase ON x_djhzb (khzjh COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS x_djhzb_party ON x_djhzb (khmc, djlx, khzjh, wfkje, zje, drq, djh)",
        "CREATE INDEX IF NOT EXISTS x_hkb_khmc_nocase ON x_hkb (khmc COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS x_spmcb_cost ON x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, jhdj)",
        "CREATE INDEX IF NOT EXISTS x_jxcb_stock ON x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, sl, dw, jx)",
    };
    QSqlQuery q(db);
    q.exec(QStringLiteral("select count(*) from sqlite_master where type='index' and name='x_jxcb_stock'"));
    const bool stockIndexNew = q.next() && q.value(0).toInt() == 0;
    for (const char *sql : indexes) {
        if (!q.exec(QLatin1String(sql)))
            qWarning("Search index not made: %s", qPrintable(q.lastError().text()));
    }
    // Without statistics the planner prefers the unique batch index over the
    // covering ones; the two small tables are measured once, when those are new.
    if (stockIndexNew) {
        q.exec(QStringLiteral("ANALYZE x_jxcb"));
        q.exec(QStringLiteral("ANALYZE x_spmcb"));
    }
}

bool TDemoDM::reopen()
{
    closeConnection();
    // SQLite would create a missing file: a missing database is an error here.
    if (!QFileInfo(m_file).isFile())
        return false;
    QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
    db.setDatabaseName(m_file);
    if (!db.open())
        return false;
    // A file that is not one of our databases cannot be worked with either.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select count(*) from zgxxb"))) {
        probe = QSqlQuery();
        db.close();
        return false;
    }
    probe = QSqlQuery();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
    registerGbkCollation(db);
    // A page cache that holds the catalogue, the stock and their indexes of a
    // ten-year file (the default 2 MB re-reads them for every report).
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size=-65536"));
    Expiry::registerSqlFunction(db);
    ensureSearchIndexes(db);
    return true;
}

void TDemoDM::closeConnection()
{
    closeAllQueries();
    QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
    // Closing writes nothing (no "PRAGMA optimize" either): a session that only
    // looked leaves the file as it was, and the automatic backup sees no change.
    if (db.isOpen())
        db.close();
}

bool TDemoDM::isConnected() const
{
    return QSqlDatabase::database(kConnectionName, false).isOpen();
}

QSqlDatabase TDemoDM::db() const
{
    return QSqlDatabase::database(kConnectionName, false);
}

void TDemoDM::setOperator(const QString &number, const QString &name)
{
    m_operatorNumber = number;
    m_operatorName = name;
}
