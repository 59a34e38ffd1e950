#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QSqlDatabase;
class QSqlQuery;
class TDemoDM;

// A temporary program folder with a new database (super user 005, password
// "1234"), made the program folder for the test. The data module is connected.
//
// With QUVO_TEST_ENGINE=postgres in the environment the database is a fresh one
// on a private PostgreSQL cluster the test program starts once (see PgCluster),
// so the same tests run against both engines; the file then stays unmade.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    // The tests run against PostgreSQL in this process.
    static bool onServer();

    bool ok() const { return m_ok; }
    QString dir() const { return m_dir.path(); }
    QString file() const;
    TDemoDM &dm() { return *m_dm; }

    // Runs a statement outside the data module's queries; fails the caller's QVERIFY on false.
    // The statement is adapted to the engine as the program's own are.
    bool exec(const QString &sql);
    // From now on every `event` ("insert", "update", "delete") on `table` fails
    // with `message`, as a fault of the disk would; breakOff() ends that.
    bool failOn(const QString &table, const QString &event, const QString &message);
    bool breakOff(const QString &table);
    // Runs a statement on a connection of its own to the same database, as
    // another workstation or another program on the file would, behind the
    // data module's back; fails the caller's QVERIFY on false.
    bool execElsewhere(const QString &sql);
    // The driver and settings of such a connection, for one a test makes in a
    // thread of its own (a connection is used only in the thread that made it).
    static QString driverElsewhere();
    void pointElsewhere(QSqlDatabase &db);
    // A connection of its own to the same database under `name`, opened (as
    // another workstation or program would have); remove it with
    // QSqlDatabase::removeDatabase when done.
    QSqlDatabase openElsewhere(const QString &name);
    // The first column of the first row of a select, as text.
    QString scalar(const QString &sql);
    // Every row of a select, its columns joined by `columns` and the rows by
    // `rows`; numbers written as SQLite writes them in text (a REAL 7 is
    // "7.0", an INTEGER 7 is "7"), NULL as nothing, whichever engine ran it.
    QString joined(const QString &sql, const QString &columns = QStringLiteral("/"), const QString &rows = QStringLiteral(";"));

private:
    // Runs `sql`, adapted to the engine, into `q`; a failure is warned.
    bool run(QSqlQuery &q, const QString &sql);

    QTemporaryDir m_dir;
    std::unique_ptr<TDemoDM> m_dm;
    QString m_serverDatabase; // the server database made for this test
    bool m_ok = false;
};

// A query on another database file (read-only), through its own connection:
// its first column of the first row, empty when there is none.
QString scalarIn(const QString &file, const QString &sql);
