#include "billchanges.h"

#include "operationlog.h"
#include "textconv.h"

#include <QDate>
#include <QStringList>
#include <map>

namespace BillChanges {

namespace {

    struct Field {
        const char *column;
        const char *caption;
        bool number;
    };

    const Field kHeader[] = {
        { "khmc", "单位", false },
        { "drq", "日期", false },
        { "djlx", "类型", false },
        { "jsr", "经手人", false },
        { "ywy", "业务员", false },
        { "bz", "备注", false },
        { "yfkje", "已付款", true },
    };

    // Name, specification and the rest of the batch: what tells a line apart.
    const Field kLine[] = {
        { "spmc", "品名", false },
        { "xhgg", "规格", false },
        { "ph", "批号", false },
        { "yxrq", "有效期", false },
        { "sccj", "生产厂家", false },
        { "scrq", "生产日期", false },
        { "zl", "批准文号", false },
        { "sl", "数量", true },
        { "dj", "单价", true },
        { "je", "金额", true },
    };

    QString valueOf(const QSqlRecord &r, const Field &f)
    {
        const QVariant v = r.value(QLatin1String(f.column));
        if (f.number)
            return TextConv::shortestText(v.toDouble());
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return v.toString();
    }

    // "数量2 → 3 单价2.5 → 2.8" of the fields that differ.
    template <std::size_t N>
    QStringList differences(const Field (&fields)[N], const QSqlRecord &before, const QSqlRecord &after)
    {
        QStringList out;
        for (const Field &f : fields) {
            const QString a = valueOf(before, f), b = valueOf(after, f);
            if (a != b)
                out << QString::fromUtf8(f.caption) + OperationLog::change(a, b);
        }
        return out;
    }

    std::map<qint64, QSqlRecord> byIid(const QList<QSqlRecord> &lines)
    {
        std::map<qint64, QSqlRecord> out;
        for (const QSqlRecord &l : lines)
            out[l.value(QStringLiteral("iid")).toLongLong()] = l;
        return out;
    }

    QString shortLine(const QSqlRecord &line)
    {
        return line.value(QStringLiteral("spmc")).toString() + QLatin1Char(' ') + line.value(QStringLiteral("xhgg")).toString()
            + QStringLiteral(" 批号") + line.value(QStringLiteral("ph")).toString();
    }

} // namespace

QString lineText(const QSqlRecord &line)
{
    QStringList parts { shortLine(line) };
    for (const Field &f : kLine) {
        const QString column = QLatin1String(f.column);
        if (column == QLatin1String("spmc") || column == QLatin1String("xhgg") || column == QLatin1String("ph"))
            continue;
        parts << QString::fromUtf8(f.caption) + valueOf(line, f);
    }
    return parts.join(QLatin1Char(' '));
}

QString describe(const QSqlRecord &headerBefore, const QList<QSqlRecord> &linesBefore, const QSqlRecord &headerAfter,
    const QList<QSqlRecord> &linesAfter)
{
    QStringList out = differences(kHeader, headerBefore, headerAfter);
    const std::map<qint64, QSqlRecord> old = byIid(linesBefore), now = byIid(linesAfter);
    for (const auto &[iid, line] : old) {
        const auto it = now.find(iid);
        if (it == now.end()) {
            out << QStringLiteral("删除行：") + lineText(line);
            continue;
        }
        const QStringList moved = differences(kLine, line, it->second);
        if (!moved.isEmpty())
            out << shortLine(line) + QLatin1Char(' ') + moved.join(QLatin1Char(' '));
    }
    for (const auto &[iid, line] : now) {
        if (!old.count(iid))
            out << QStringLiteral("新增行：") + lineText(line);
    }
    return out.isEmpty() ? QStringLiteral("内容未变") : out.join(QStringLiteral("；"));
}

QString receipts(const QList<QSqlRecord> &rows)
{
    QStringList out;
    for (const QSqlRecord &r : rows) {
        QVariant date = r.value(QStringLiteral("djrq"));
        out << QStringLiteral("%1 %2（%3）")
                   .arg(r.value(QStringLiteral("zddh")).toString(),
                       TextConv::shortestText(r.value(QStringLiteral("hkje")).toDouble()),
                       date.typeId() == QMetaType::QDate ? date.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                         : date.toString());
    }
    return out.isEmpty() ? QString() : QStringLiteral("收付款：") + out.join(QStringLiteral("，"));
}

} // namespace BillChanges
