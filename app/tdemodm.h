#pragma once

#include "namedquery.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The data module: the one connection `democnn` and the named queries every
// page shares. Closing a query empties every grid that shows it.
class TDemoDM : public QObject {
    Q_OBJECT
public:
    static const QString kConnectionName; // "democnn"

    explicit TDemoDM(const QString &databaseFile, QObject *parent = nullptr);
    ~TDemoDM() override;

    // Close, set the connection again and open it. False when the database
    // cannot be opened (file missing, not a database of ours).
    bool reopen();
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

    QString m_file;
    QString m_operatorNumber;
    QString m_operatorName;
};
