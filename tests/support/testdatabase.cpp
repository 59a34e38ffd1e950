#include "testdatabase.h"

#include "newdatabase.h"
#include "programpaths.h"
#include "tdemodm.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

TestDatabase::TestDatabase()
{
    ProgramPaths::setOverride(m_dir.path(), QStringLiteral("quvo"));
    QString error;
    if (!createNewDatabase(file(), QStringLiteral("1234"), &error)) {
        qWarning() << "cannot create test database:" << error;
        return;
    }
    m_dm = std::make_unique<TDemoDM>(file());
    m_ok = m_dm->reopen();
}

TestDatabase::~TestDatabase()
{
    m_dm.reset();
    ProgramPaths::clearOverride();
}

QString TestDatabase::file() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("vidOzer.mdb"));
}

bool TestDatabase::exec(const QString &sql)
{
    QSqlQuery q(m_dm->db());
    if (!q.exec(sql)) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

QString TestDatabase::scalar(const QString &sql)
{
    QSqlQuery q(m_dm->db());
    if (!q.exec(sql) || !q.next()) {
        qWarning() << sql << q.lastError().text();
        return QStringLiteral("<no row>");
    }
    return q.value(0).toString();
}
