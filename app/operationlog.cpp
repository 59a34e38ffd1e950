#include "operationlog.h"

#include "errors.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlQuery>

#include <optional>
#include <utility>

namespace OperationLog {

namespace {

    struct Content {
        qint64 number = 0; // xh
        QString time, operatorNumber, operatorName, workstation, action, billNumber, details;
    };

    QString hashOf(const QString &previous, const Content &c)
    {
        const QStringList parts { previous, QString::number(c.number), c.time, c.operatorNumber, c.operatorName, c.workstation,
            c.action, c.billNumber, c.details };
        return QString::fromLatin1(
            QCryptographicHash::hash(parts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    QString describe(const Content &c)
    {
        return QStringLiteral("第%1条（%2 %3 %4）").arg(c.number).arg(c.time, c.operatorNumber, c.action);
    }

    struct Pending {
        QString time, operatorNumber, operatorName, action;
    };
    // Logins not yet written, per connection.
    QHash<QString, QList<Pending>> &pending()
    {
        static QHash<QString, QList<Pending>> logins;
        return logins;
    }

    QString now()
    {
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    void write(TDemoDM &dm, Content c)
    {
        // The head first: it is the write lock of the log on both engines, so two
        // workstations never append after the same entry.
        if (dm.statement(QStringLiteral("update x_czrzt set xh=xh+1 where id=1")).changed() != 1)
            throw DatabaseError(QStringLiteral("操作日志的表头行不见了"));
        SqlStatement head = dm.statement(QStringLiteral("select xh, hash from x_czrzt where id=1"));
        QSqlQuery &h = head.exec();
        if (!h.next())
            throw DatabaseError(QStringLiteral("操作日志的表头行不见了"));
        c.number = h.value(0).toLongLong();
        const QString previous = h.value(1).toString();
        c.workstation = dm.workstation();
        const QString hash = hashOf(previous, c);
        dm.statement(QStringLiteral("insert into x_czrz(xh,sj,czy,czyxm,gzz,dz,djh,nr,hash) "
                                    "values(:xh,:sj,:czy,:czyxm,:gzz,:dz,:djh,:nr,:hash)"))
            .bind(QStringLiteral("xh"), c.number)
            .bind(QStringLiteral("sj"), c.time)
            .bind(QStringLiteral("czy"), c.operatorNumber)
            .bind(QStringLiteral("czyxm"), c.operatorName)
            .bind(QStringLiteral("gzz"), c.workstation)
            .bind(QStringLiteral("dz"), c.action)
            .bind(QStringLiteral("djh"), c.billNumber)
            .bind(QStringLiteral("nr"), c.details)
            .bind(QStringLiteral("hash"), hash)
            .run();
        dm.statement(QStringLiteral("update x_czrzt set hash= :hash where id=1")).bind(QStringLiteral("hash"), hash).run();
    }

} // namespace

void noteLogin(TDemoDM &dm)
{
    pending()[dm.db().connectionName()].append({ now(), dm.operatorNumber().trimmed(), dm.operatorName(), kLogin });
}

void appendFor(TDemoDM &dm, const QString &operatorNumber, const QString &operatorName, const QString &action,
    const QString &billNumber, const QString &details)
{
    Transaction tx(dm.db());
    // A login waits until it is found written: the first change after it may
    // still roll back, and the login with it.
    QList<Pending> &waiting = pending()[dm.db().connectionName()];
    for (auto it = waiting.begin(); it != waiting.end();) {
        SqlStatement written = dm.statement(QStringLiteral(
            "select count(*) as expr1001 from x_czrz where sj= :sj and czy= :czy and dz= :dz and gzz= :gzz"));
        written.bind(QStringLiteral("sj"), it->time)
            .bind(QStringLiteral("czy"), it->operatorNumber)
            .bind(QStringLiteral("dz"), it->action)
            .bind(QStringLiteral("gzz"), dm.workstation());
        if (written.scalar(QStringLiteral("expr1001")).toInt() > 0) {
            it = waiting.erase(it);
            continue;
        }
        Content login;
        login.time = it->time;
        login.operatorNumber = it->operatorNumber;
        login.operatorName = it->operatorName;
        login.action = it->action;
        write(dm, login);
        ++it;
    }
    Content c;
    c.time = now();
    c.operatorNumber = operatorNumber.trimmed();
    c.operatorName = operatorName;
    c.action = action;
    c.billNumber = billNumber;
    c.details = details;
    write(dm, c);
    tx.commit();
}

void append(TDemoDM &dm, const QString &action, const QString &billNumber, const QString &details)
{
    appendFor(dm, dm.operatorNumber(), dm.operatorName(), action, billNumber, details);
}

void note(TDemoDM &dm, const QString &action, const QString &billNumber, const QString &details)
{
    noteFor(dm, dm.operatorNumber(), dm.operatorName(), action, billNumber, details);
}

void noteFor(TDemoDM &dm, const QString &operatorNumber, const QString &operatorName, const QString &action,
    const QString &billNumber, const QString &details)
{
    try {
        appendFor(dm, operatorNumber, operatorName, action, billNumber, details);
    } catch (const QuvoError &) {
        // A database that cannot be written (read-only, a disk fault) keeps no note.
    }
}

QString verify(TDemoDM &dm)
{
    // The head is read before and after the entries: another workstation may
    // append in between, and the entries then end at one of the two heads.
    const auto readHead = [&dm]() -> std::optional<std::pair<qint64, QString>> {
        SqlStatement head = dm.statement(QStringLiteral("select xh, hash from x_czrzt where id=1"));
        QSqlQuery &h = head.exec();
        if (!h.next())
            return std::nullopt;
        return std::make_pair(h.value(0).toLongLong(), h.value(1).toString());
    };
    const auto before = readHead();
    SqlStatement rows = dm.statement(QStringLiteral("select xh, sj, czy, czyxm, gzz, dz, djh, nr, hash from x_czrz order by xh"));
    QSqlQuery &q = rows.exec();
    QString previous;
    qint64 expected = 1;
    Content c;
    while (q.next()) {
        c.number = q.value(0).toLongLong();
        c.time = q.value(1).toString();
        c.operatorNumber = q.value(2).toString();
        c.operatorName = q.value(3).toString();
        c.workstation = q.value(4).toString();
        c.action = q.value(5).toString();
        c.billNumber = q.value(6).toString();
        c.details = q.value(7).toString();
        const QString stored = q.value(8).toString();
        if (c.number != expected)
            return QStringLiteral("日志不完整：%1之前的日志被删除").arg(describe(c));
        if (hashOf(previous, c) != stored)
            return QStringLiteral("日志不完整：%1被改动").arg(describe(c));
        previous = stored;
        ++expected;
    }
    q.finish();
    const auto after = readHead();
    if (!before || !after)
        return QStringLiteral("日志不完整：日志的表头行被删除");
    const std::pair<qint64, QString> last { expected - 1, previous };
    if (last != *before && last != *after)
        return expected == 1 ? QStringLiteral("日志不完整：全部日志被删除")
                             : QStringLiteral("日志不完整：%1之后的日志被删除").arg(describe(c));
    return kIntact;
}

QString change(const QString &before, const QString &after)
{
    return before + QStringLiteral(" → ") + after;
}

} // namespace OperationLog
