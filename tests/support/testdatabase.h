#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TDemoDM;

// A temporary program folder with a new database (super user 005, password
// "1234"), made the program folder for the test. The data module is connected.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    bool ok() const { return m_ok; }
    QString dir() const { return m_dir.path(); }
    QString file() const;
    TDemoDM &dm() { return *m_dm; }

    // Runs a statement outside the data module's queries; fails the caller's QVERIFY on false.
    bool exec(const QString &sql);
    // The first column of the first row of a select, as text.
    QString scalar(const QString &sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDemoDM> m_dm;
    bool m_ok = false;
};
