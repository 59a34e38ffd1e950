/*
 * Appends entries to a hash-chained operation log and checks that chain. write() takes the next
 * number and the previous hash by incrementing the head row, hashes the previous hash together
 * with the entry's content, inserts the entry and stores its hash back into the head. appendFor()
 * calls write() inside one transaction, first for this connection's logins still held in memory
 * and then for the action itself. verify() reads the head and every entry in one read transaction,
 * recomputes each hash in number order, and then hands the hashes of the numbers the witnesses
 * name to partingFrom(). action() builds the list of known actions during static initialisation,
 * and appendFor() refuses any action that is not on it.
 */
#include "operationlog.h"

#include "databaseerrors.h"
#include "errors.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

#include <optional>
#include <utility>

namespace OperationLog {

namespace {

    // The fields that enter an entry's hash; `number` is always set by write() from the head row,
    // never by the caller.
    struct Content {
        qint64 number = 0; // xh
        QString time, operatorNumber, operatorName, workstation, action, billNumber, details;
    };

    // The fields are joined in a fixed order with 0x1f between them, so moving text from one field
    // to the next changes the hash. verify() recomputes every stored hash with this function, so
    // changing the order, the separator or the encoding would make every existing entry read as
    // changed.
    QString hashOf(const QString &previous, const Content &c)
    {
        const QStringList parts { previous, QString::number(c.number), c.time, c.operatorNumber, c.operatorName, c.workstation,
            c.action, c.billNumber, c.details };
        return QString::fromLatin1(
            QCryptographicHash::hash(parts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    // For example "第12条（<time> <operator number> <action>）", used in every break message verify()
    // gives.
    QString describe(const Content &c)
    {
        return QStringLiteral("第%1条（%2 %3 %4）").arg(c.number).arg(c.time, c.operatorNumber, c.action);
    }

    // A login held in memory until an entry of its session is written, so it keeps the time it
    // happened.
    struct Pending {
        QString time, operatorNumber, operatorName, action;
    };
    // Logins not yet written, per connection.
    QHash<QString, QList<Pending>> &pending()
    {
        // Kept per process and keyed by connection name, so logins of a session that writes
        // nothing are lost when the program ends.
        static QHash<QString, QList<Pending>> logins;
        return logins;
    }

    QString now()
    {
        // Fixed-width and zero-padded, so comparing these strings gives the same order as
        // comparing the times; verify() relies on this for its backwards check.
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    // The caller must have a transaction open (appendFor's). The head row is updated before the
    // insert, so its number is taken and its row held before the entry exists.
    void write(TDemoDM &dm, Content c)
    {
        // The head first: it is the write lock of the log on both engines, so two
        // workstations never append after the same entry.
        // On a server the entry takes the server's clock, the one clock every workstation shares.
        const bool serverTime = c.time.isEmpty();
        // With an empty time the server supplies the time in the same statement that takes the
        // number.
        SqlStatement head = dm.statement(serverTime
                ? QStringLiteral("update x_czrzt set xh=xh+1 where id=1 returning xh, hash, "
                                 "to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')")
                : QStringLiteral("update x_czrzt set xh=xh+1 where id=1 returning xh, hash"));
        const QList<QSqlRecord> taken = head.records();
        // The increment never creates the head row; a missing row stops the write instead of
        // starting a new chain.
        if (taken.size() != 1)
            throw DatabaseError(QStringLiteral("操作日志的表头行不见了"));
        c.number = taken.first().value(0).toLongLong();
        const QString previous = taken.first().value(1).toString();
        if (serverTime)
            c.time = taken.first().value(2).toString();
        // The workstation always comes from `dm` and is part of the hash.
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
            .runLater();
        // With `xh` already incremented, the head now names the new entry's number and hash, which
        // is the pair verify() compares with the last entry.
        dm.statement(QStringLiteral("update x_czrzt set hash= :hash where id=1")).bind(QStringLiteral("hash"), hash).runLater();
    }

} // namespace

namespace {
    // Filled during static initialisation, before main(): a function's static
    // so that it exists whichever header's constants come first.
    QStringList &declared()
    {
        static QStringList names;
        return names;
    }
} // namespace

// Adds each name once, keeping the order of first declaration, and returns it unchanged so a
// constant can be initialised from the call.
QString action(const QString &name)
{
    if (!declared().contains(name))
        declared().append(name);
    return name;
}

QStringList actions()
{
    return declared();
}

void noteLogin(TDemoDM &dm)
{
    // Nothing is written here; the login is queued with the local time and the trimmed operator
    // number, the same trimming appendFor() applies.
    pending()[dm.db().connectionName()].append({ now(), dm.operatorNumber().trimmed(), dm.operatorName(), kLogin });
}

void appendFor(TDemoDM &dm, const QString &operatorNumber, const QString &operatorName, const QString &action,
    const QString &billNumber, const QString &details)
{
    // An action the filter does not offer could be written but never found.
    if (!actions().contains(action))
        throw QuvoError(QStringLiteral("操作日志不认识操作“%1”，没有记录。").arg(action));
    // commit() is reached only after every write below succeeded; a throw anywhere skips it.
    Transaction tx(dm.db());
    // A login waits until it is found written: the first change after it may
    // still roll back, and the login with it.
    QList<Pending> &waiting = pending()[dm.db().connectionName()];
    // Each queued login is either found already in the log and dropped, or written again in this
    // transaction and kept. A kept one is dropped by a later call once this transaction has
    // committed. A login is recognised by its time, operator, action and this workstation.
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
        // The login's time is set, so write() keeps it even on a server, and it takes a number
        // before the action's entry.
        write(dm, login);
        ++it;
    }
    Content c;
    // An empty time tells write() to take the server's clock.
    c.time = dm.onServer() ? QString() : now(); // empty: the server's
    c.operatorNumber = operatorNumber.trimmed();
    c.operatorName = operatorName;
    c.action = action;
    c.billNumber = billNumber;
    c.details = details;
    write(dm, c);
    tx.commit();
}

// Runs one query per action and keeps the row with the highest `xh` across all of them. For
// example, if the newest entry for action A is 40 and for B is 55, B's operator is returned.
// Starting from -1 lets any entry win; with no entries the result stays empty.
QString lastOperatorOf(TDemoDM &dm, const QStringList &actions, const QString &billNumber)
{
    QString newest;
    qint64 newestNumber = -1;
    SqlStatement st = dm.statement(
        QStringLiteral("select xh, czy from x_czrz where djh= :djh and dz= :dz order by xh desc limit 1"));
    for (const QString &action : actions) {
        st.bind(QStringLiteral("djh"), billNumber).bind(QStringLiteral("dz"), action);
        const QList<QSqlRecord> rows = st.records();
        if (!rows.isEmpty() && rows.first().value(0).toLongLong() > newestNumber) {
            newestNumber = rows.first().value(0).toLongLong();
            newest = rows.first().value(1).toString();
        }
    }
    return newest;
}

QString lastOperatorOf(TDemoDM &dm, const QString &action, const QString &prefix)
{
    // Compares the first `n` characters of the details with `prefix`, where `n` is the prefix
    // length in QString characters; the newest entry by `xh` wins.
    SqlStatement st = dm.statement(QStringLiteral(
        "select czy from x_czrz where dz= :dz and substr(nr, 1, :n)= :prefix order by xh desc limit 1"));
    st.bind(QStringLiteral("dz"), action).bind(QStringLiteral("n"), int(prefix.size())).bind(QStringLiteral("prefix"), prefix);
    return st.scalar().toString();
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
    // Only QuvoError, and whatever derives from it, is caught. That includes appendFor's refusal
    // of an undeclared action, which is then dropped silently as well.
    try {
        appendFor(dm, operatorNumber, operatorName, action, billNumber, details);
    } catch (const QuvoError &) {
        // A database that cannot be written (read-only, a disk fault) keeps no note.
    }
}

namespace {

    std::function<void()> &betweenReads()
    {
        // Empty unless a test installs it; paused() calls it only when it is set.
        static std::function<void()> hook;
        return hook;
    }

    void paused()
    {
        if (betweenReads())
            betweenReads()();
    }

    // Returns nothing only when the head row is missing. For a head numbered 0 the time stays
    // empty, and otherwise the time is read from the entry of that number.
    std::optional<Head> readHead(TDemoDM &dm)
    {
        SqlStatement head = dm.statement(QStringLiteral("select xh, hash from x_czrzt where id=1"));
        QSqlQuery &h = head.exec();
        if (!h.next())
            return std::nullopt;
        Head out { h.value(0).toLongLong(), h.value(1).toString(), {} };
        // The head query is finished before the second statement runs on the same connection.
        h.finish();
        if (out.number > 0) {
            SqlStatement time = dm.statement(QStringLiteral("select sj from x_czrz where xh= :xh"));
            time.bind(QStringLiteral("xh"), out.number);
            out.time = time.scalar(QStringLiteral("sj")).toString();
        }
        return out;
    }

    // Where the chain and its witnesses part, or nothing when every witness
    // agrees. `hashes` holds the chain's hash of each entry a witness names.
    QString partingFrom(
        const QList<Witness> &witnesses, const QHash<qint64, QString> &hashes, qint64 last, Findings &findings)
    {
        // Witnesses of an empty log (number 0) are left out and not counted in the findings.
        QList<Witness> sorted;
        for (const Witness &w : witnesses) {
            if (w.head.number > 0) {
                sorted << w;
                findings.newestWitness = std::max(findings.newestWitness, w.written);
            }
        }
        findings.witnesses = int(sorted.size());
        // Sorted by entry number; the sort is stable, so witnesses of the same number keep their
        // given order.
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const Witness &a, const Witness &b) { return a.head.number < b.head.number; });
        qint64 agreed = 0;
        // `agreed` is the highest witnessed number that has matched so far, and the first mismatch
        // ends the walk. For example, witnesses at 10 (matching) and 25 (a different hash) give
        // "第10条之后…". A witness numbered beyond `last` always counts as a mismatch.
        for (const Witness &w : sorted) {
            const bool same = w.head.number <= last && hashes.value(w.head.number) == w.head.hash;
            if (same) {
                agreed = w.head.number;
                continue;
            }
            // Before the first witness that agrees nothing says where they part.
            if (agreed == 0)
                return QStringLiteral("日志不完整：第1条起的日志与%1的%2记录不一致").arg(w.written.left(10), w.source);
            return QStringLiteral("日志不完整：第%1条之后的日志与%2的%3记录不一致")
                .arg(QString::number(agreed), w.written.left(10), w.source);
        }
        return {};
    }

} // namespace

void setBetweenReads(std::function<void()> hook)
{
    betweenReads() = std::move(hook);
}

Head head(TDemoDM &dm)
{
    // A missing head row and an empty log both give number 0 here; verify() uses readHead() to
    // tell the two apart.
    return readHead(dm).value_or(Head {});
}

QString shortHash(const Head &head)
{
    // Returns the first 12 hex characters.
    return head.hash.left(12);
}

QString verify(TDemoDM &dm, const QList<Witness> &witnesses, Findings *findings)
{
    Findings seen;
    // Findings are reset on every call; when the caller passes none, a local one absorbs them.
    if (!findings)
        findings = &seen;
    *findings = {};
    // One moment: the head and the entries from one read transaction, at
    // REPEATABLE READ on a server (its snapshot taken at the first read), on a
    // file under the shared lock a reading transaction holds to its end.
    Transaction tx(dm.db());
    // The isolation level is set only when this call opened the transaction, since it must be the
    // transaction's first statement; a nested call runs at the level of the enclosing transaction.
    if (dm.onServer() && tx.outermost()) {
        // Not a statement the server prepares: run as it is.
        QSqlQuery level(dm.db());
        if (!level.exec(QStringLiteral("set transaction isolation level repeatable read, read only")))
            throw DatabaseError(databaseMessage(level.lastError()), level.lastError().nativeErrorCode());
    }
    const std::optional<Head> head = readHead(dm);
    // The hook runs between the head read and the entry read, letting a test append there and show
    // that the snapshot hides the new entry.
    paused();
    // Only hashes of witnessed numbers are kept, not the whole chain.
    QSet<qint64> named;
    for (const Witness &w : witnesses)
        named.insert(w.head.number);
    QHash<qint64, QString> hashes;
    SqlStatement rows = dm.statement(QStringLiteral("select xh, sj, czy, czyxm, gzz, dz, djh, nr, hash from x_czrz order by xh"));
    QSqlQuery &q = rows.exec();
    QString previous, previousTime;
    // Numbers must run 1, 2, 3… with no gap. For example, entries 1, 2 and 4 fail at 4, where 3
    // was expected, and report removal before entry 4.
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
        // An entry is hashed from the stored hash of the entry before it. An entry changed and
        // rehashed therefore breaks the next entry's check, unless every later hash was rewritten
        // too; only a witness catches that case.
        if (hashOf(previous, c) != stored)
            return QStringLiteral("日志不完整：%1被改动").arg(describe(c));
        if (named.contains(c.number))
            hashes.insert(c.number, stored);
        // A time earlier than the previous entry's time is only recorded in the findings and does
        // not break the chain. The first entry is compared with an empty time and is never
        // flagged.
        if (c.time < previousTime)
            findings->backwards << QStringLiteral("%1早于前一条（%2）").arg(describe(c), previousTime);
        previousTime = c.time;
        previous = stored;
        ++expected;
    }
    q.finish();
    paused();
    tx.commit();
    if (!head)
        return QStringLiteral("日志不完整：日志的表头行被删除");
    const qint64 last = expected - 1;
    // The last entry read must be the one the head names. For example, if the head says 30 but the
    // rows end at 28, `c` still holds entry 28 and the message reports removal after it.
    if (last != head->number || previous != head->hash)
        return expected == 1 ? QStringLiteral("日志不完整：全部日志被删除")
                             : QStringLiteral("日志不完整：%1之后的日志被删除").arg(describe(c));
    // Witnesses are compared only once the chain holds together by itself.
    if (const QString parted = partingFrom(witnesses, hashes, last, *findings); !parted.isEmpty())
        return parted;
    return kIntact;
}

QString change(const QString &before, const QString &after)
{
    return before + QStringLiteral(" → ") + after;
}

} // namespace OperationLog
