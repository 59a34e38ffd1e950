#pragma once

#include "namedquery.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <optional>

class TGlobal;

// A PostgreSQL server for several workstations. The password is libpq's to find
// (its password file or the service file), never the program's settings.
struct ServerSettings {
    QString service; // a pg_service.conf entry, or:
    QString host;    // a name, an address or a socket folder
    QString port;
    QString database;
    QString user;
    // This workstation's name: its draft bill and print tables are its own.
    QString workstation;
    // The server named by the settings keys strdbengine=postgres, strpgservice,
    // strpghost, strpgport, strpgdb, strpguser and strworkstation (by default the
    // computer's name and the settings file's, so two copies on one computer
    // differ); nullopt without them (the file is used).
    static std::optional<ServerSettings> fromSettings(const TGlobal &global);
    // "service=…" or "host/port/database".
    QString displayName() const;
    // Sets a QPSQL connection to this server (not opened).
    void applyTo(QSqlDatabase &db) const;
};

// The data module: the one connection `democnn` and the named queries every
// page shares. Closing a query empties every grid that shows it.
class TDemoDM : public QObject {
    Q_OBJECT
public:
    static const QString kConnectionName; // "democnn"

    explicit TDemoDM(const QString &databaseFile, QObject *parent = nullptr);
    ~TDemoDM() override;

    // Close, set the connection again and open it. False when the database
    // cannot be worked with (see fileState()); a damaged file whose staff can
    // still be read opens, with fileState() Damaged.
    bool reopen();
    // Works on a PostgreSQL server instead of the file; call before reopen().
    // The draft bill (x_djmxlsb) and the print tables (tb_khb, tb_mxb) are the
    // workstation's own there; on SQLite they are the file's, one computer's.
    void useServer(const ServerSettings &server);
    bool onServer() const { return m_server.has_value(); }
    // The schema of a workstation's own tables: "ws_" and its name in lower-case
    // letters, digits and "_", with a digest of the name when it had others.
    static QString workstationSchema(const QString &workstation);

    // What the last reopen() found about the file. Nothing is ever written to a
    // file that is not Good.
    enum class FileState { Good, Missing, Unreadable, NotOurs, Damaged, Locked };
    FileState fileState() const { return m_state; }
    // The file (or its folder) cannot be written: the program can only look.
    bool readOnly() const { return m_readOnly; }
    // What the user reads at start when the file is not Good or is read-only:
    // which file, what is wrong and what to do. Empty otherwise.
    QString stateMessage() const;
    // Files up to this size get SQLite's full quick check at every start; larger
    // ones their header, size and staff table (the full check of a ten-year
    // file takes seconds).
    static constexpr qint64 kQuickCheckLimit = 128LL * 1024 * 1024;
    void closeConnection();
    bool isConnected() const;
    QSqlDatabase db() const;
    const QString &databaseFile() const { return m_file; }

    // A one-off statement with bound parameters on the connection.
    SqlStatement statement(const QString &sql) const { return SqlStatement(db(), sql); }

    // Who is logged in: fixed by the login, unchanged for the rest of the run.
    const QString &operatorNumber() const { return m_operatorNumber; }
    const QString &operatorName() const { return m_operatorName; }
    void setOperator(const QString &number, const QString &name);

    // Query results shown in grids.
    NamedQuery *qsplsb; // draft bill lines on the entry page
    NamedQuery *qdjcx;  // bill lines found by the detail query and the summary page
    NamedQuery *qdjhz;  // bill summaries
    NamedQuery *qhkmxcx; // receipts or payments of one bill
    NamedQuery *qtj;    // stock report
    NamedQuery *qpd;    // stocktaking records
    NamedQuery *qphzs;  // the saved lines of one batch (batch trace)
    NamedQuery *qfx;    // sales analysis
    NamedQuery *qllcx;  // profit
    NamedQuery *qzqk;   // debt summaries
    NamedQuery *qhkmx;  // receipt lists
    NamedQuery *qkh2;   // parties on the master-data page
    NamedQuery *qsp;    // products on the master-data page
    NamedQuery *qzg;    // operators on the master-data page
    NamedQuery *qcj;    // manufacturers
    NamedQuery *qwj;    // approval numbers
    NamedQuery *qdckh;  // picker rows: parties
    NamedQuery *qdcsp;  // picker rows: products
    NamedQuery *qdccj;  // picker rows: manufacturers
    NamedQuery *qzy;    // picker rows: summary texts
    NamedQuery *qkh;    // print table of sheets
    NamedQuery *qdd;    // print table of lines

private:
    NamedQuery *makeQuery(const char *name);
    static void ensureSearchIndexes(const QSqlDatabase &db);
    void closeAllQueries();

    // Open: the checks after the file opened, which see it after SQLite has
    // rolled back the journal of a save that was cut off.
    FileState diagnose(QSqlDatabase &db, QString *detail);

    bool reopenServer();
    // The workstation's schema with its own draft and print tables, first on
    // the search path: the pages' SQL finds them under their usual names.
    bool prepareWorkstation(QSqlDatabase &db);

    QString m_file;
    std::optional<ServerSettings> m_server;
    FileState m_state = FileState::Good;
    QString m_detail; // the database's or the system's own words
    bool m_readOnly = false;
    QString m_checkedGood; // size and time of the file the quick check last passed
    QString m_operatorNumber;
    QString m_operatorName;
};
