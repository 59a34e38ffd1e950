#include "tdemodm.h"

#include "tglobal.h"

#include <QCryptographicHash>
#include <QSysInfo>

const QString TDemoDM::kConnectionName = QStringLiteral("democnn");

TDemoDM::TDemoDM(const QString &databaseFile, QObject *parent)
    : QObject(parent)
    , qsplsb(makeQuery("qsplsb"))
    , qdjcx(makeQuery("qdjcx"))
    , qdjhz(makeQuery("qdjhz"))
    , qhkmxcx(makeQuery("qhkmxcx"))
    , qtj(makeQuery("qtj"))
    , qpd(makeQuery("qpd"))
    , qphzs(makeQuery("qphzs"))
    , qfx(makeQuery("qfx"))
    , qllcx(makeQuery("qllcx"))
    , qzqk(makeQuery("qzqk"))
    , qhkmx(makeQuery("qhkmx"))
    , qkh2(makeQuery("qkh2"))
    , qsp(makeQuery("qsp"))
    , qzg(makeQuery("qzg"))
    , qcj(makeQuery("qcj"))
    , qwj(makeQuery("qwj"))
    , qdckh(makeQuery("qdckh"))
    , qdcsp(makeQuery("qdcsp"))
    , qdccj(makeQuery("qdccj"))
    , qzy(makeQuery("qzy"))
    , qkh(makeQuery("qkh"))
    , qdd(makeQuery("qdd"))
    , qczrz(makeQuery("qczrz"))
    , qzzxq(makeQuery("qzzxq"))
    , qdfh(makeQuery("qdfh"))
    , qckfh(makeQuery("qckfh"))
    , qzlsd(makeQuery("qzlsd"))
    , qzh(makeQuery("qzh"))
    , qzhkh(makeQuery("qzhkh"))
    , qzhlx(makeQuery("qzhlx"))
    , m_connection(kConnectionName, databaseFile)
{
    setObjectName(QStringLiteral("DemoDM"));
}

TDemoDM::~TDemoDM()
{
    closeConnection();
}

NamedQuery *TDemoDM::makeQuery(const char *name)
{
    auto *q = new NamedQuery(QString::fromLatin1(name), this);
    q->setConnectionName(kConnectionName);
    return q;
}

void TDemoDM::closeAllQueries()
{
    for (NamedQuery *q : findChildren<NamedQuery *>(QString(), Qt::FindDirectChildrenOnly))
        q->close();
}

std::optional<ServerSettings> serverFromSettings(const TGlobal &global)
{
    if (global.extra(QStringLiteral("strdbengine")).compare(QLatin1String("postgres"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString workstation = global.extra(QStringLiteral("strworkstation"));
    if (workstation.isEmpty())
        workstation = QSysInfo::machineHostName() + QLatin1Char('_')
            + QString::fromLatin1(QCryptographicHash::hash(global.fileName().toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    return ServerSettings { global.extra(QStringLiteral("strpgservice")), global.extra(QStringLiteral("strpghost")),
        global.extra(QStringLiteral("strpgport")), global.extra(QStringLiteral("strpgdb")),
        global.extra(QStringLiteral("strpguser")), workstation };
}

void TDemoDM::useServer(const ServerSettings &server)
{
    closeAllQueries();
    m_connection.useServer(server);
}

bool TDemoDM::reopen()
{
    closeAllQueries();
    return m_connection.open();
}

void TDemoDM::closeConnection()
{
    closeAllQueries();
    m_connection.close();
}

void TDemoDM::setOperator(const QString &number, const QString &name)
{
    m_operatorNumber = number;
    m_operatorName = name;
}
