/*
 * Checks a typed staff number and password and records the result in the operation log. attempt()
 * finds the staff rows whose number matches in normalised form and counts that number's recent
 * failures from the log. Once too many failures are recent it refuses to try the password;
 * otherwise it checks the password against each candidate and upgrades a weak hash when one
 * matches. A failure is noted at once, while logIn(), called with an accepted outcome, sets the
 * operator and either writes the login or queues it. The wait uses Clock::instance(), which tests
 * replace through setInstance().
 */
#include "operatorlogin.h"

#include "errors.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "passwordhash.h"
#include "staffnumber.h"
#include "tdemodm.h"
#include "transaction.h"

#include <QSqlQuery>

namespace OperatorLogin {

namespace {

    // When null, the real clock is used; an installed clock is not owned here.
    Clock *g_clock = nullptr;

    struct Operator {
        QString number, name, hash;
    };

    // The staff rows whose number is the typed one in normalised form.
    QList<Operator> operatorsNumbered(TDemoDM &dm, const QString &typed)
    {
        // Every staff row is read and compared in code, since the SQL cannot apply the
        // normalisation. Ordering by `iid` puts the row with the lowest `iid` first, and failures
        // are counted under that row's number.
        const QString wanted = StaffNumber::comparable(typed);
        QList<Operator> out;
        SqlStatement st = dm.statement(QStringLiteral("select py, zgxm, mm from zgxxb order by iid"));
        QSqlQuery &q = st.exec();
        while (q.next()) {
            if (StaffNumber::comparable(q.value(0).toString()) == wanted)
                out.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString() });
        }
        return out;
    }

    // The failures in a row of number `number` since its last login (up to
    // kFailuresBeforeWait) and the time of the newest.
    int failuresInARow(TDemoDM &dm, const QString &number, QDateTime *last)
    {
        // Reads the newest login and failure entries of this number, at most kFailuresBeforeWait
        // of them.
        SqlStatement st = dm.statement(QStringLiteral("select dz, sj from x_czrz where czy= :czy and dz in (:ok, :failed) "
                                                      "order by xh desc limit %1")
                                           .arg(kFailuresBeforeWait));
        st.bind(QStringLiteral("czy"), number.trimmed())
            .bind(QStringLiteral("ok"), OperationLog::kLogin)
            .bind(QStringLiteral("failed"), OperationLog::kLoginFailed);
        QSqlQuery &q = st.exec();
        int failures = 0;
        // Counting stops at the first successful login. For example, failed, failed, then a login
        // gives 2, and `last` takes the time of the first row read, the newest failure.
        while (q.next() && q.value(0).toString() == OperationLog::kLoginFailed) {
            if (failures++ == 0)
                *last = QDateTime::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        return failures;
    }

    // Seconds still to wait before `failures` in a row, the newest at `last`,
    // allow another try.
    int secondsToWait(int failures, const QDateTime &last)
    {
        // There is no wait below the limit, or when the logged time could not be parsed.
        if (failures < kFailuresBeforeWait || !last.isValid())
            return 0;
        const qint64 passed = last.secsTo(Clock::instance().now());
        // A negative elapsed time, when the newest failure lies in the future of the clock, is
        // treated as 0, so the wait never exceeds kWaitSeconds.
        return passed >= kWaitSeconds ? 0 : int(kWaitSeconds - qMax<qint64>(passed, 0));
    }

    void upgradeHash(TDemoDM &dm, const Operator &op, const QString &password)
    {
        const QString stronger = PasswordHash::make(password);
        // Only the hash change is written; the stronger hash is computed before the transaction
        // starts.
        Transaction tx(dm.db());
        // Only the hash that was checked: a password changed meanwhile stays.
        dm.statement(QStringLiteral("update zgxxb set mm= :mm where py= :py and mm= :old"))
            .bind(QStringLiteral("mm"), stronger)
            .bind(QStringLiteral("py"), op.number)
            .bind(QStringLiteral("old"), op.hash)
            .run();
        tx.commit();
    }

} // namespace

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

Clock &Clock::instance()
{
    static Clock real;
    // Returns the installed clock when one is set, otherwise the real one.
    return g_clock ? *g_clock : real;
}

Clock *Clock::installed()
{
    return g_clock;
}

void Clock::setInstance(Clock *clock)
{
    g_clock = clock;
}

QString waitText(int seconds)
{
    return QStringLiteral("连续输错%1次，请等候%2秒再试（还需%3秒）。").arg(kFailuresBeforeWait).arg(kWaitSeconds).arg(seconds);
}

Outcome attempt(TDemoDM &dm, const QString &typedNumber, const QString &password)
{
    const QList<Operator> candidates = operatorsNumbered(dm, typedNumber);
    // Failures are counted under the operator's number, whatever look-alike was typed.
    const QString counted = candidates.isEmpty() ? StaffNumber::normalised(typedNumber) : candidates.first().number;
    Outcome out;
    QDateTime last;
    out.failuresBefore = failuresInARow(dm, counted, &last);
    // While waiting, the password is not checked and no failure is logged, so waiting does not
    // lengthen the row of failures.
    if (const int wait = secondsToWait(out.failuresBefore, last); wait > 0) {
        out.kind = Outcome::Waiting;
        out.waitSeconds = wait;
        return out;
    }
    // Candidates are tried in `iid` order, and the first whose hash matches the password is
    // accepted.
    for (const Operator &op : candidates) {
        if (!PasswordHash::verify(password, op.hash))
            continue;
        if (PasswordHash::isWeak(op.hash))
            upgradeHash(dm, op, password);
        out.kind = Outcome::Accepted;
        out.number = op.number;
        out.name = op.name;
        out.mustChangePassword = OperatorRights::isSuperUser(op.number) && password == kDefaultPassword;
        return out;
    }
    // No name is recorded for a failure. noteFor() swallows a write failure, so such a failure may
    // go uncounted; the outcome is returned with its default kind.
    OperationLog::noteFor(dm, counted, QString(), OperationLog::kLoginFailed, QString(), QString());
    return out;
}

void logIn(TDemoDM &dm, const Outcome &accepted)
{
    dm.setOperator(accepted.number, accepted.name);
    // After failures the login is written at once: it ends their row.
    if (accepted.failuresBefore > 0)
        OperationLog::note(dm, OperationLog::kLogin, QString(), QString());
    else
        OperationLog::noteLogin(dm);
}

bool superUserOnDefaultPassword(TDemoDM &dm)
{
    // Checks the default password against the hash of the staff row numbered '005'.
    SqlStatement st = dm.statement(QStringLiteral("select mm from zgxxb where py= '005'"));
    return PasswordHash::verify(kDefaultPassword, st.scalar(QStringLiteral("mm")).toString());
}

void setOwnPassword(TDemoDM &dm, const QString &password)
{
    // The length is checked before any hashing or database access.
    if (password.size() < PasswordHash::kMinimumLength)
        throw QuvoError(QStringLiteral("登录密码不能少于%1位！").arg(PasswordHash::kMinimumLength));
    const QString hash = PasswordHash::make(password);
    Transaction tx(dm.db());
    OperatorRights::demandPresent(dm);
    // Exactly one row must change, so an operator number with no staff row fails here. The log
    // entry below is written in the same transaction, so the password change and its entry commit
    // together.
    if (dm.statement(QStringLiteral("update zgxxb set mm= :mm where py= :py"))
            .bind(QStringLiteral("mm"), hash)
            .bind(QStringLiteral("py"), dm.operatorNumber())
            .changed()
        != 1)
        throw DatabaseError(QStringLiteral("职员%1的密码没有修改").arg(dm.operatorNumber()));
    OperationLog::append(dm, OperationLog::kStaff, QString(), QStringLiteral("修改密码：职员%1").arg(dm.operatorNumber()));
    tx.commit();
}

} // namespace OperatorLogin
