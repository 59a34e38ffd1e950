#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

// A PostgreSQL server for several workstations. The password is libpq's to find
// (its password file or the service file), never the program's settings.
struct ServerSettings {
    QString service; // a pg_service.conf entry, or:
    QString host; // a name, an address or a socket folder
    QString port;
    QString database;
    QString user;
    // This workstation's name: its draft bill and print tables are its own.
    QString workstation;
    // "service=…" or "host/port/database".
    QString displayName() const;
    // Sets a QPSQL connection to this server (not opened).
    void applyTo(QSqlDatabase &db) const;
};

// The program's connection to its database, by name, and all it takes to work
// with either engine: a file is checked before anything is written to it, a
// server gets this workstation's schema, both get the SQL functions and
// collations (sqlfunctions.h) and the upgrade steps they lack (upgrades.h).
class DatabaseConnection {
public:
    // What the last open() found. Nothing is ever written to a file that is
    // not Good.
    enum class FileState {
        Good,
        Missing,
        Unreadable,
        NotOurs,
        Damaged,
        Locked,
        Newer, // made by a newer program: not touched
        NotUpgraded, // an upgrade step failed: that step left nothing behind
        Unpinned // a server that does not keep the session's settings the program relies on
    };
    // Files up to this size get SQLite's full quick check at every start; larger
    // ones their header, size and staff table (the full check of a ten-year
    // file takes seconds).
    static constexpr qint64 kQuickCheckLimit = 128LL * 1024 * 1024;

    // An SQLite connection named `name` to `file` (not opened).
    DatabaseConnection(const QString &name, const QString &file);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    // Close, set the connection again and open it. False when the database
    // cannot be worked with (see state()); a damaged file whose staff can
    // still be read opens, with state() Damaged.
    bool open();
    void close();
    bool isOpen() const;
    QSqlDatabase db() const;

    // Works on a PostgreSQL server instead of the file; call before open().
    // The draft bill (x_djmxlsb) and the print tables (tb_khb, tb_mxb) are the
    // workstation's own there; on SQLite they are the file's, one computer's.
    void useServer(const ServerSettings &server);
    bool onServer() const { return m_server.has_value(); }
    // The schema of a workstation's own tables: "ws_" and its name in lower-case
    // letters, digits and "_", with a digest of the name when it had others.
    static QString workstationSchema(const QString &workstation);
    // This workstation's name: the server's workstation, or the computer's name.
    QString workstation() const;

    FileState state() const { return m_state; }
    // The file (or its folder) cannot be written: the program can only look.
    bool readOnly() const { return m_readOnly; }
    // What the user reads at start when the database is not Good or is
    // read-only: which one, what is wrong and what to do. Empty otherwise.
    QString stateMessage() const;
    // The file, or the server's display name.
    const QString &file() const { return m_file; }
    // Where the file was copied before its last upgrade; empty when it was not.
    const QString &copyBeforeUpgrade() const { return m_copy; }

private:
    bool openServer();
    // The workstation's schema with its own draft and print tables, first on
    // the search path: the pages' SQL finds them under their usual names.
    bool prepareWorkstation(QSqlDatabase &db);
    // Open: the checks after the file opened, which see it after SQLite has
    // rolled back the journal of a save that was cut off.
    FileState diagnose(QSqlDatabase &db, QString *detail);
    // The upgrade steps the database lacks, after a copy of a file; false,
    // with the state set, when it is newer than the program or a step failed.
    bool bringUpToDate(QSqlDatabase &db);

    QString m_name;
    QString m_file;
    std::optional<ServerSettings> m_server;
    FileState m_state = FileState::Good;
    QString m_detail; // the database's or the system's own words
    bool m_readOnly = false;
    QString m_checkedGood; // size and time of the file the quick check last passed
    QString m_copy;
};
