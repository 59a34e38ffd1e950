#include "printdata.h"

#include "capitalnumerals.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"
#include "transaction.h"

#include <QSqlRecord>

namespace {

QString money(double v)
{
    return TextConv::centsText(v);
}

void number(TDemoDM &dm, int linesPerSheet, const QString &table, const QString &billNumber)
{
    const bool saved = !billNumber.isNull();
    Transaction tx(dm.db());
    SqlStatement clear = dm.statement(QStringLiteral("update %1 set zdjh= :zdjh").arg(table)
        + (saved ? QStringLiteral(" where djh= :djh") : QString()));
    clear.bind(QStringLiteral("zdjh"), QString());
    if (saved)
        clear.bind(QStringLiteral("djh"), billNumber);
    clear.run();

    SqlStatement read = dm.statement(QStringLiteral("select iid, djh, zdjh from %1").arg(table)
        + (saved ? QStringLiteral(" where djh= :djh") : QString()) + QStringLiteral(" order by iid"));
    if (saved)
        read.bind(QStringLiteral("djh"), billNumber);
    QSqlQuery &lines = read.exec();
    SqlStatement write = dm.statement(QStringLiteral("update %1 set zdjh= :zdjh where iid= :iid").arg(table));
    int onSheet = 0;
    int sheet = 1;
    while (lines.next()) {
        if (!lines.value(2).toString().isEmpty())
            continue;
        write.bind(QStringLiteral("zdjh"), lines.value(1).toString() + QLatin1Char('_') + QString::number(sheet))
            .bind(QStringLiteral("iid"), lines.value(0).toLongLong())
            .run();
        if (++onSheet >= linesPerSheet) {
            onSheet = 0;
            ++sheet;
        }
    }
    tx.commit();
}

void insertLines(TDemoDM &dm, SqlStatement &lines)
{
    SqlStatement insert = dm.statement(QStringLiteral(
        "insert into tb_mxb(djh,khmc,khzjh,khdh,khdz,drq,jsr,spmc,spzjh,xhgg,dw,dj,sl,je,jedx,ylk,ywy,sccj,jx,ph,zl,yxrq,zdjh,"
        "ixh,scrq) values(:djh,:khmc,:khzjh,:khdh,:khdz,:drq,:jsr,:spmc,:spzjh,:xhgg,:dw,:dj,:sl,:je,:jedx,:ylk,:ywy,:sccj,"
        ":jx,:ph,:zl,:yxrq,:zdjh,:ixh,:scrq)"));
    QSqlQuery &q = lines.exec();
    int sequence = 0;
    while (q.next()) {
        const QSqlRecord r = q.record();
        for (const char *c : { "djh", "khmc", "khdh", "khdz", "drq", "jsr", "spmc", "spzjh", "xhgg", "dw", "ylk", "ywy",
                 "sccj", "jx", "ph", "zl", "yxrq", "zdjh", "scrq" })
            insert.bind(QLatin1String(c), r.value(QLatin1String(c)).toString());
        const double je = r.value(QStringLiteral("je")).toDouble();
        insert.bind(QStringLiteral("khzjh"), QString())
            .bind(QStringLiteral("dj"), money(r.value(QStringLiteral("dj")).toDouble()))
            .bind(QStringLiteral("sl"), TextConv::shortestText(r.value(QStringLiteral("sl")).toDouble()))
            .bind(QStringLiteral("je"), money(je))
            .bind(QStringLiteral("jedx"), CapitalNumerals::amount(je))
            .bind(QStringLiteral("ixh"), ++sequence)
            .run();
    }
}

// Values of a sheet header that do not depend on the sheet.
struct SheetHeader {
    QSqlRecord first;
    QString title;
    double total = 0;
    QString quantity;
    QString storage;
    QString salesman;
    QString note;
    QString manualNumber;
};

void insertSheets(TDemoDM &dm, const TGlobal &global, SqlStatement &groups, const SheetHeader &h)
{
    SqlStatement insert = dm.statement(QStringLiteral(
        "insert into tb_khb(khmc,khdh,khdz,gsmc,jsr,drq,djh,gsdh,gsdz,ylk,ywy,jedx,bz,zdjh,zje,zsl,sgdh)"
        " values(:khmc,:khdh,:khdz,:gsmc,:jsr,:drq,:djh,:gsdh,:gsdz,:ylk,:ywy,:jedx,:bz,:zdjh,:zje,:zsl,:sgdh )"));
    QSqlQuery &q = groups.exec();
    while (q.next()) {
        for (const char *c : { "khmc", "khdh", "khdz", "jsr", "drq", "djh" })
            insert.bind(QLatin1String(c), h.first.value(QLatin1String(c)).toString());
        insert.bind(QStringLiteral("gsmc"), h.title)
            .bind(QStringLiteral("gsdh"), global.str_gsdh)
            .bind(QStringLiteral("gsdz"), global.str_gsdz)
            .bind(QStringLiteral("ylk"), h.storage)
            .bind(QStringLiteral("ywy"), h.salesman)
            .bind(QStringLiteral("jedx"), CapitalNumerals::amount(h.total))
            .bind(QStringLiteral("bz"), h.note)
            .bind(QStringLiteral("zdjh"), q.value(0).toString())
            .bind(QStringLiteral("zje"), money(h.total))
            .bind(QStringLiteral("zsl"), h.quantity)
            .bind(QStringLiteral("sgdh"), h.manualNumber)
            .run();
    }
}

void emptyTables(TDemoDM &dm)
{
    dm.statement(QStringLiteral("delete from tb_khb")).run();
    dm.statement(QStringLiteral("delete from tb_mxb")).run();
}

} // namespace

namespace PrintData {

const QStringList &sheetFields()
{
    static const QStringList fields = QStringLiteral(
        "khmc khdh khdz gsmc jsr drq djh gsdh gsdz ylk ywy jedx bz zdjh zje zsl sgdh")
                                          .split(QLatin1Char(' '));
    return fields;
}

const QStringList &lineFields()
{
    static const QStringList fields = QStringLiteral("djh khmc khzjh khdh khdz drq jsr spmc spzjh xhgg dw dj sl je jedx ylk "
                                                     "ywy sccj jx ph zl yxrq zdjh ixh scrq")
                                          .split(QLatin1Char(' '));
    return fields;
}

const QStringList &statementFields()
{
    static const QStringList fields = QStringLiteral("gsmc gsdh gsdz title khmc khdh khdz qj qcye bqfs bqsk qmye qmyedx zdrq ym")
                                          .split(QLatin1Char(' '));
    return fields;
}

const QStringList &statementLineFields()
{
    static const QStringList fields = QStringLiteral("rq zy dh qkdh fs sk ye").split(QLatin1Char(' '));
    return fields;
}

QString billTitle(const QString &company, bool outbound, double total)
{
    if (outbound)
        return company + (total < 0 ? QStringLiteral("销售退货单") : QStringLiteral("销售单"));
    return company + (total < 0 ? QStringLiteral("入库退货单") : QStringLiteral("入库单"));
}

QString templateFile(const QString &stra2, bool outbound)
{
    QString base;
    if (stra2 == QLatin1String("Y"))
        base = outbound ? QStringLiteral("sdg") : QStringLiteral("sdgr");
    else if (stra2 == QLatin1String("k"))
        base = outbound ? QStringLiteral("sdgk") : QStringLiteral("sdgrk");
    else
        base = outbound ? QStringLiteral("sdg3") : QStringLiteral("sdgr3");
    return QStringLiteral("report/") + base + QStringLiteral(".rmf");
}

int linesPerSheet(const TGlobal &global)
{
    return TextConv::toInt(global.strdyhs);
}

void numberDraft(TDemoDM &dm, int linesPerSheet)
{
    number(dm, linesPerSheet, QStringLiteral("x_djmxlsb"), QString());
}

void numberSaved(TDemoDM &dm, int linesPerSheet, const QString &billNumber)
{
    number(dm, linesPerSheet, QStringLiteral("x_djmxb"), billNumber.isNull() ? QStringLiteral("") : billNumber);
}

void fillFromDraft(TDemoDM &dm, const TGlobal &global, const DraftSheetFields &fields)
{
    Transaction tx(dm.db());
    emptyTables(dm);
    SqlStatement lines = dm.statement(QStringLiteral("select * from x_djmxlsb order by iid"));
    insertLines(dm, lines);

    SheetHeader h;
    SqlStatement first = dm.statement(QStringLiteral("select * from x_djmxlsb order by iid"));
    QSqlQuery &q = first.exec();
    if (q.next())
        h.first = q.record();
    const QString totalText = fields.totalAmount.isEmpty() ? QStringLiteral("0") : fields.totalAmount;
    h.total = TextConv::toFloat(totalText);
    h.title = billTitle(global.str_gsmc, fields.outbound, h.total);
    h.quantity = fields.totalQuantity;
    h.storage = fields.storage;
    h.salesman = fields.salesman;
    h.note = fields.note;
    h.manualNumber = fields.manualNumber;
    SqlStatement groups = dm.statement(QStringLiteral("select distinct zdjh from x_djmxlsb order by zdjh"));
    insertSheets(dm, global, groups, h);
    tx.commit();
}

void fillFromSaved(TDemoDM &dm, const TGlobal &global, const QString &billNumber, bool outbound)
{
    Transaction tx(dm.db());
    emptyTables(dm);
    SqlStatement lines = dm.statement(QStringLiteral("select * from x_djmxb where djh= :djh  order by iid"));
    lines.bind(QStringLiteral("djh"), billNumber);
    insertLines(dm, lines);

    SheetHeader h;
    SqlStatement sums = dm.statement(QStringLiteral("select sum(je) as expr1001,sum(sl) as expr1002 from x_djmxb  where djh= :djh"));
    sums.bind(QStringLiteral("djh"), billNumber);
    QSqlQuery &s = sums.exec();
    s.next();
    h.total = s.value(QStringLiteral("expr1001")).toDouble();
    h.quantity = TextConv::shortestText(s.value(QStringLiteral("expr1002")).toDouble());
    h.title = billTitle(global.str_gsmc, outbound, h.total);
    SqlStatement first = dm.statement(QStringLiteral("select * from x_djmxb where djh= :djh order by iid"));
    first.bind(QStringLiteral("djh"), billNumber);
    QSqlQuery &f = first.exec();
    if (f.next())
        h.first = f.record();
    h.manualNumber = h.first.value(QStringLiteral("sgdh")).toString();
    SqlStatement head = dm.statement(QStringLiteral("select * from x_djhzb where djh= :djh"));
    head.bind(QStringLiteral("djh"), billNumber);
    QSqlQuery &hq = head.exec();
    if (hq.next()) {
        h.storage = hq.value(QStringLiteral("ylk")).toString();
        h.salesman = hq.value(QStringLiteral("ywy")).toString();
        h.note = hq.value(QStringLiteral("bz")).toString();
    }
    SqlStatement groups = dm.statement(QStringLiteral("select distinct zdjh from x_djmxb where djh= :djh order by zdjh"));
    groups.bind(QStringLiteral("djh"), billNumber);
    insertSheets(dm, global, groups, h);
    tx.commit();
}

} // namespace PrintData

QList<PrintSheet> PrintData::splitIntoSheets(
    const QHash<QString, QString> &header, const QList<QHash<QString, QString>> &rows, int perSheet)
{
    const int per = std::max(1, perSheet);
    const int count = std::max<int>(1, static_cast<int>((rows.size() + per - 1) / per));
    QList<PrintSheet> out;
    for (int n = 0; n < count; ++n) {
        PrintSheet sheet;
        sheet.header = header;
        sheet.header.insert(QStringLiteral("ym"), QStringLiteral("第 %1 页 / 共 %2 页").arg(n + 1).arg(count));
        sheet.lines = rows.mid(static_cast<qsizetype>(n) * per, per);
        out.append(sheet);
    }
    return out;
}

QList<PrintSheet> PrintData::readSheets(TDemoDM &dm)
{
    dm.qkh->close();
    dm.qdd->close();
    // Sheets in the order they were numbered, lines in theirs (a server keeps
    // no order of its own).
    dm.qkh->setSql(QStringLiteral("select * from tb_khb order by zdjh"));
    dm.qkh->open();
    dm.qdd->setSql(QStringLiteral("select * from tb_mxb order by ixh"));
    dm.qdd->open();
    QList<PrintSheet> sheets;
    QHash<QString, int> byGroup;
    for (int r = 0; r < dm.qkh->count(); ++r) {
        PrintSheet s;
        for (const QString &f : PrintData::sheetFields())
            s.header.insert(f, dm.qkh->text(r, f));
        byGroup.insert(s.header.value(QStringLiteral("zdjh")), static_cast<int>(sheets.size()));
        sheets.append(s);
    }
    for (int r = 0; r < dm.qdd->count(); ++r) {
        const auto it = byGroup.constFind(dm.qdd->text(r, QStringLiteral("zdjh")));
        if (it == byGroup.constEnd())
            continue;
        QHash<QString, QString> line;
        for (const QString &f : PrintData::lineFields())
            line.insert(f, dm.qdd->text(r, f));
        sheets[*it].lines.append(line);
    }
    return sheets;
}
