#include "goodsnote.h"

#include "capitalnumerals.h"
#include "dispatchreview.h"
#include "errors.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString notFound(const QString &billNumber)
{
    return QStringLiteral("没有找到单据%1！").arg(billNumber);
}

QString text(const QSqlQuery &q, const char *column)
{
    return q.value(QLatin1String(column)).toString();
}

} // namespace

namespace GoodsNote {

const QStringList &headerFields()
{
    static const QStringList fields = QStringLiteral(
        "gsmc title ghdw ghdz ghdh khmc khdz khdh djh drq sgdh ywy jsr fhr zsl zje jedx bz ym")
                                          .split(QLatin1Char(' '));
    return fields;
}

const QStringList &lineFields()
{
    static const QStringList fields
        = QStringLiteral("xh spmc xhgg zczh sccj scxkz ph scrq yxrq dw sl dj je ccyq").split(QLatin1Char(' '));
    return fields;
}

QString billType(TDemoDM &dm, const QString &billNumber)
{
    SqlStatement q = dm.statement(QStringLiteral("select djlx from x_djmxb where djh= :djh order by iid"));
    q.bind(QStringLiteral("djh"), billNumber);
    const QVariant type = q.scalar();
    if (!type.isValid())
        throw QuvoError(notFound(billNumber));
    return type.toString();
}

QList<PrintSheet> sheets(TDemoDM &dm, const TGlobal &global, const QString &billNumber, int rowsPerSheet)
{
    SqlStatement lines = dm.statement(QStringLiteral(
        "select m.spmc, m.xhgg, m.zl, m.sccj, m.ph, m.scrq, m.yxrq, m.dw, m.sl, m.dj, m.je, m.ylk, m.djlx, m.khmc, m.khdh,"
        " m.khdz, m.drq, m.jsr, m.ywy, m.sgdh, coalesce(p.zczh, '') as zczh, coalesce(p.ccyq, '') as ccyq,"
        " coalesce(f.scxkz, '') as scxkz, h.djh as hdjh, h.ywy as hywy, h.sgdh as hsgdh, h.bz as hbz,"
        " coalesce((select min(r.fhr) from x_ckfh r where r.djh=m.djh and r.zt= :zt and r.jl= :jl), '') as fhr"
        " from x_djmxb m left join x_cpzz p on p.spmc=m.spmc and p.xhgg=m.xhgg left join x_cjzz f on f.sccj=m.sccj"
        " left join x_djhzb h on h.djh=m.djh"
        " where m.djh= :djh order by m.iid"));
    // The reviewer of the dispatch review in force that passed the goods; none before the review.
    lines.bind(QStringLiteral("djh"), billNumber)
        .bind(QStringLiteral("zt"), DispatchReview::kValid)
        .bind(QStringLiteral("jl"), DispatchReview::kPassed);
    QSqlQuery &q = lines.exec();
    QList<QHash<QString, QString>> rows;
    QHash<QString, QString> header;
    double quantity = 0;
    double total = 0;
    while (q.next()) {
        if (rows.isEmpty()) {
            for (const char *c : { "khmc", "khdh", "khdz", "drq", "jsr", "ywy", "sgdh", "fhr" })
                header.insert(QLatin1String(c), text(q, c));
            // The saved header, read in the same statement as the lines, holds
            // the salesman and the note as last saved.
            if (!q.value(QStringLiteral("hdjh")).isNull()) {
                header.insert(QStringLiteral("ywy"), text(q, "hywy"));
                header.insert(QStringLiteral("sgdh"), text(q, "hsgdh"));
                header.insert(QStringLiteral("bz"), text(q, "hbz"));
            }
            header.insert(QStringLiteral("outbound"), text(q, "djlx"));
        }
        QHash<QString, QString> row;
        row.insert(QStringLiteral("xh"), QString::number(rows.size() + 1));
        for (const char *c : { "spmc", "xhgg", "sccj", "scxkz", "ph", "scrq", "yxrq", "dw" })
            row.insert(QLatin1String(c), text(q, c));
        const QString approval = text(q, "zl");
        row.insert(QStringLiteral("zczh"), approval.isEmpty() ? text(q, "zczh") : approval);
        const QString storage = text(q, "ccyq");
        row.insert(QStringLiteral("ccyq"), storage.isEmpty() ? text(q, "ylk") : storage);
        const double sl = q.value(QStringLiteral("sl")).toDouble();
        const double je = q.value(QStringLiteral("je")).toDouble();
        row.insert(QStringLiteral("sl"), TextConv::shortestText(sl));
        row.insert(QStringLiteral("dj"), TextConv::centsText(q.value(QStringLiteral("dj")).toDouble()));
        row.insert(QStringLiteral("je"), TextConv::centsText(je));
        quantity += sl;
        total += je;
        rows.append(row);
    }
    if (rows.isEmpty())
        throw QuvoError(notFound(billNumber));

    const bool outbound = header.take(QStringLiteral("outbound")) != QStringLiteral("入库单");
    const QString party = header.value(QStringLiteral("khmc"));
    const QString partyAddress = header.value(QStringLiteral("khdz"));
    const QString partyPhone = header.value(QStringLiteral("khdh"));
    header.insert(QStringLiteral("gsmc"), global.str_gsmc);
    header.insert(QStringLiteral("title"), QStringLiteral("随货同行单"));
    header.insert(QStringLiteral("ghdw"), outbound ? global.str_gsmc : party);
    header.insert(QStringLiteral("ghdz"), outbound ? global.str_gsdz : partyAddress);
    header.insert(QStringLiteral("ghdh"), outbound ? global.str_gsdh : partyPhone);
    header.insert(QStringLiteral("khmc"), outbound ? party : global.str_gsmc);
    header.insert(QStringLiteral("khdz"), outbound ? partyAddress : global.str_gsdz);
    header.insert(QStringLiteral("khdh"), outbound ? partyPhone : global.str_gsdh);
    header.insert(QStringLiteral("djh"), billNumber);
    header.insert(QStringLiteral("zsl"), TextConv::shortestText(quantity));
    header.insert(QStringLiteral("zje"), TextConv::centsText(total));
    header.insert(QStringLiteral("jedx"), CapitalNumerals::amount(total));
    return PrintData::splitIntoSheets(header, rows, rowsPerSheet);
}

QList<PrintSheet> sample(int rowsPerSheet)
{
    QHash<QString, QString> header {
        { QStringLiteral("gsmc"), QStringLiteral("Quvo医疗器械有限公司") },
        { QStringLiteral("title"), QStringLiteral("随货同行单") },
        { QStringLiteral("ghdw"), QStringLiteral("Quvo医疗器械有限公司") },
        { QStringLiteral("ghdz"), QStringLiteral("杭州市西湖区文三路100号") },
        { QStringLiteral("ghdh"), QStringLiteral("0571-88886666") },
        { QStringLiteral("khmc"), QStringLiteral("杭州市第一人民医院") },
        { QStringLiteral("khdz"), QStringLiteral("杭州市上城区浣纱路261号") },
        { QStringLiteral("khdh"), QStringLiteral("0571-87654321") },
        { QStringLiteral("djh"), QStringLiteral("20261213000001") },
        { QStringLiteral("drq"), QStringLiteral("2026-12-13") },
        { QStringLiteral("sgdh"), QStringLiteral("SG-0001") },
        { QStringLiteral("ywy"), QStringLiteral("李四") },
        { QStringLiteral("jsr"), QStringLiteral("张三") },
        { QStringLiteral("fhr"), QStringLiteral("王五") },
        { QStringLiteral("bz"), QStringLiteral("请当面点清") },
    };
    QList<QHash<QString, QString>> rows;
    const int count = std::max(1, rowsPerSheet);
    for (int n = 1; n <= count; ++n) {
        rows.append({ { QStringLiteral("xh"), QString::number(n) },
            { QStringLiteral("spmc"), QStringLiteral("一次性使用无菌注射器") },
            { QStringLiteral("xhgg"), QStringLiteral("5ml 带针") },
            { QStringLiteral("zczh"), QStringLiteral("赣械注准20152150001") },
            { QStringLiteral("sccj"), QStringLiteral("江西洪达医疗器械集团") },
            { QStringLiteral("scxkz"), QStringLiteral("赣食药监械生产许20000011号") },
            { QStringLiteral("ph"), QStringLiteral("20260312") }, { QStringLiteral("scrq"), QStringLiteral("2026-03-12") },
            { QStringLiteral("yxrq"), QStringLiteral("2029-03-11") }, { QStringLiteral("dw"), QStringLiteral("支") },
            { QStringLiteral("sl"), QStringLiteral("100") }, { QStringLiteral("dj"), QStringLiteral("0.35") },
            { QStringLiteral("je"), QStringLiteral("35.00") }, { QStringLiteral("ccyq"), QStringLiteral("常温") } });
    }
    header.insert(QStringLiteral("zsl"), QString::number(100 * count));
    header.insert(QStringLiteral("zje"), TextConv::centsText(35.0 * count));
    header.insert(QStringLiteral("jedx"), CapitalNumerals::amount(35.0 * count));
    return PrintData::splitIntoSheets(header, rows, rowsPerSheet);
}

} // namespace GoodsNote
