#include "voidbills.h"

#include "errors.h"
#include "operatorrights.h"
#include "tdemodm.h"

#include <QDateTime>
#include <QSqlRecord>

namespace VoidBills {

namespace {

    int copy(TDemoDM &dm, const QString &sql, const QString &billNumber, const Stamp &stamp)
    {
        SqlStatement st = dm.statement(sql);
        st.bind(QStringLiteral("zfr"), stamp.name)
            .bind(QStringLiteral("zfrbh"), stamp.number)
            .bind(QStringLiteral("zfsj"), stamp.time)
            .bind(QStringLiteral("zfyy"), stamp.reason)
            .bind(QStringLiteral("djh"), billNumber);
        return st.changed();
    }

} // namespace

Stamp now(TDemoDM &dm, const QString &reason)
{
    return { dm.operatorName(), dm.operatorNumber(),
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), reason };
}

int keepReceipts(TDemoDM &dm, const QString &billNumber, const Stamp &stamp)
{
    return copy(dm,
        QStringLiteral("insert into x_zfhkb select :zfr, :zfrbh, :zfsj, :zfyy, k.* from x_hkb k where k.qkdh= :djh"),
        billNumber, stamp);
}

int keepBill(TDemoDM &dm, const QString &billNumber, const Stamp &stamp)
{
    if (copy(dm, QStringLiteral("insert into x_zfdjhzb select :zfr, :zfrbh, :zfsj, :zfyy, h.* from x_djhzb h where h.djh= :djh"),
            billNumber, stamp)
        != 1)
        throw DatabaseError(QStringLiteral("单据号%1的表头没有找到，单据没有作废。").arg(billNumber));
    return copy(dm,
        QStringLiteral("insert into x_zfdjmxb select :zfr, :zfrbh, :zfsj, :zfyy, m.* from x_djmxb m where m.djh= :djh"),
        billNumber, stamp);
}

bool isVoid(TDemoDM &dm, const QString &billNumber)
{
    SqlStatement st = dm.statement(QStringLiteral("select count(*) from x_zfdjhzb where djh= :djh"));
    st.bind(QStringLiteral("djh"), billNumber);
    return st.scalar().toInt() > 0;
}

QString lineColumns(TDemoDM &dm)
{
    const QString columns = OperatorRights::billLineColumns(dm);
    if (columns != QLatin1String("*"))
        return columns;
    const QSqlRecord line = dm.db().record(QStringLiteral("x_djmxb"));
    QStringList names;
    for (int i = 0; i < line.count(); ++i)
        names << line.fieldName(i);
    return names.join(QLatin1Char(','));
}

QString linesWithVoid(TDemoDM &dm, const QString &conditions)
{
    const QString columns = lineColumns(dm);
    return QStringLiteral("select %1, '' as zt from x_djmxb %2 union all select %1, '%3' as zt from x_zfdjmxb %2")
        .arg(columns, conditions, kMark);
}

} // namespace VoidBills
