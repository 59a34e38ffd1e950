#pragma once

#include "connection.h"
#include "namedquery.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <optional>

class TGlobal;

// The server the settings keys strdbengine=postgres, strpgservice, strpghost,
// strpgport, strpgdb, strpguser and strworkstation name (by default the
// computer's name and the settings file's, so two copies on one computer
// differ); nullopt without them (the file is used).
std::optional<ServerSettings> serverFromSettings(const TGlobal &global);

// The data module: the one connection `democnn` and the named queries every
// page shares. Closing a query empties every grid that shows it. The
// connection and what differs between the engines are storage's
// (DatabaseConnection).
class TDemoDM : public QObject {
    Q_OBJECT
public:
    static const QString kConnectionName; // "democnn"

    explicit TDemoDM(const QString &databaseFile, QObject *parent = nullptr);
    ~TDemoDM() override;

    // Close, set the connection again and open it (DatabaseConnection::open).
    bool reopen();
    // Works on a PostgreSQL server instead of the file; call before reopen().
    void useServer(const ServerSettings &server);
    bool onServer() const { return m_connection.onServer(); }
    static QString workstationSchema(const QString &workstation) { return DatabaseConnection::workstationSchema(workstation); }

    using FileState = DatabaseConnection::FileState;
    FileState fileState() const { return m_connection.state(); }
    bool readOnly() const { return m_connection.readOnly(); }
    QString stateMessage() const { return m_connection.stateMessage(); }
    static constexpr qint64 kQuickCheckLimit = DatabaseConnection::kQuickCheckLimit;
    void closeConnection();
    bool isConnected() const { return m_connection.isOpen(); }
    QSqlDatabase db() const { return m_connection.db(); }
    const QString &databaseFile() const { return m_connection.file(); }
    const DatabaseConnection &connection() const { return m_connection; }

    // A one-off statement with bound parameters on the connection.
    SqlStatement statement(const QString &sql) const { return SqlStatement(db(), sql); }

    // Who is logged in: fixed by the login, unchanged for the rest of the run.
    const QString &operatorNumber() const { return m_operatorNumber; }
    const QString &operatorName() const { return m_operatorName; }
    void setOperator(const QString &number, const QString &name);
    // This workstation's name, written into the log beside each action.
    QString workstation() const { return m_connection.workstation(); }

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
    NamedQuery *qczrz;  // the log of what was done
    NamedQuery *qzzxq;  // licences and their last valid days ("证照效期")
    NamedQuery *qdfh;   // outbound bills waiting for their review at dispatch ("待复核")
    NamedQuery *qckfh;  // the reviews at dispatch ("出库复核记录")
    NamedQuery *qzlsd;  // batches locked on a quality problem
    NamedQuery *qzh;    // recalls of batches
    NamedQuery *qzhkh;  // the customers of one recalled batch
    NamedQuery *qzhlx;  // the contacts made in one recall

private:
    NamedQuery *makeQuery(const char *name);
    void closeAllQueries();

    DatabaseConnection m_connection;
    QString m_operatorNumber;
    QString m_operatorName;
};
