#include "billfields.h"

#include "namedquery.h"
#include "prompter.h"
#include "textconv.h"

#include <QSqlRecord>
#include <QStringList>

namespace {

const char *const kKeyColumns[] = { "spmc", "xhgg", "ph", "yxrq", "pzwj", "sccj", "scrq" };

QString text(const QSqlRecord &r, const char *column)
{
    return r.value(QLatin1String(column)).toString();
}

QString numberText(const QSqlRecord &r, const char *column)
{
    return TextConv::shortestText(r.value(QLatin1String(column)).toDouble());
}

struct Required {
    const QString &text;
    const char *message;
};

bool reportFirstEmpty(Prompter &prompter, std::initializer_list<Required> fields)
{
    for (const Required &f : fields) {
        if (f.text.isEmpty()) {
            prompter.warn(QString::fromUtf8(f.message));
            return true;
        }
    }
    return false;
}

} // namespace

BillHeader BillHeader::fromLine(const QSqlRecord &line)
{
    BillHeader h;
    h.date = text(line, "drq");
    h.billNumber = text(line, "djh");
    h.party = text(line, "khmc");
    h.phone = text(line, "khdh");
    h.address = text(line, "khdz");
    h.handler = text(line, "jsr");
    h.salesman = text(line, "ywy");
    h.storage = text(line, "ylk");
    h.manualNumber = text(line, "sgdh");
    h.outbound = text(line, "djlx") != QStringLiteral("入库单");
    return h;
}

LineFields LineFields::fromLine(const QSqlRecord &line)
{
    LineFields f;
    f.spec = text(line, "xhgg");
    f.name = text(line, "spmc");
    f.unit = text(line, "dw");
    f.price = numberText(line, "dj");
    f.quantity = numberText(line, "sl");
    f.amount = numberText(line, "je");
    f.maker = text(line, "sccj");
    f.batch = text(line, "ph");
    f.productionDate = text(line, "scrq");
    f.expiryDate = text(line, "yxrq");
    f.approval = text(line, line.contains(QStringLiteral("zl")) ? "zl" : "pzwj");
    f.dosageForm = text(line, "jx");
    return f;
}

LineFields LineFields::zeroFilled() const
{
    LineFields f = *this;
    for (QString *number : { &f.price, &f.quantity, &f.amount }) {
        if (number->isEmpty())
            *number = QStringLiteral("0");
    }
    return f;
}

BatchKey BatchKey::fromRecord(const QSqlRecord &r)
{
    const char *approval = r.contains(QStringLiteral("zl")) ? "zl" : "pzwj";
    return { text(r, "spmc"), text(r, "xhgg"), text(r, "ph"), text(r, "yxrq"), text(r, approval), text(r, "sccj"),
        text(r, "scrq") };
}

void BatchKey::bind(SqlStatement &st) const
{
    st.bind(QStringLiteral("spmc"), spmc)
        .bind(QStringLiteral("xhgg"), xhgg)
        .bind(QStringLiteral("ph"), ph)
        .bind(QStringLiteral("yxrq"), yxrq)
        .bind(QStringLiteral("pzwj"), pzwj)
        .bind(QStringLiteral("sccj"), sccj)
        .bind(QStringLiteral("scrq"), scrq);
}

namespace {

QLatin1String keyColumn(const char *column, BatchKey::Table table)
{
    return table == BatchKey::Table::Lines && qstrcmp(column, "pzwj") == 0 ? QLatin1String("zl") : QLatin1String(column);
}

} // namespace

QString BatchKey::condition(Table table)
{
    QStringList parts;
    for (const char *c : kKeyColumns)
        parts << QStringLiteral("%1= :%2").arg(keyColumn(c, table), QLatin1String(c));
    return parts.join(QLatin1String(" and "));
}

QString BatchKey::join(const QString &a, const QString &b)
{
    return join(a, Table::Batches, b, Table::Batches);
}

QString BatchKey::join(const QString &a, Table aTable, const QString &b, Table bTable)
{
    QStringList parts;
    for (const char *c : kKeyColumns)
        parts << QStringLiteral("%1.%2=%3.%4").arg(a, keyColumn(c, aTable), b, keyColumn(c, bTable));
    return parts.join(QLatin1String(" and "));
}

QString BatchKey::columns(const QString &alias, Table table)
{
    QStringList parts;
    for (const char *c : kKeyColumns)
        parts << alias + QLatin1Char('.') + keyColumn(c, table);
    return parts.join(QLatin1String(", "));
}

bool reportMissingHeader(Prompter &prompter, const BillHeader &h)
{
    return reportFirstEmpty(prompter,
        { { h.date, "日期不能为空！" }, { h.billNumber, "单据号不能为空！" }, { h.party, "客户名称不能为空！" } });
}

bool reportMissingLine(Prompter &prompter, const BillHeader &h, const LineFields &line, UnitCheck unit)
{
    if (unit == UnitCheck::Required && reportFirstEmpty(prompter, { { line.unit, "单位不能为空！" } }))
        return true;
    return reportMissingHeader(prompter, h)
        || reportFirstEmpty(prompter, { { line.spec, "商品规格不能为空！" }, { line.name, "商品名称不能为空！" } });
}

bool reportMissingBatch(Prompter &prompter, const LineFields &line)
{
    return reportFirstEmpty(prompter, { { line.batch, "批号不能为空！" }, { line.expiryDate, "有效日期不能为空！" } });
}

EntryField firstEmptyForQuickEntry(const BillHeader &h, const LineFields &line)
{
    const std::pair<const QString &, EntryField> fields[] = { { h.date, EntryField::Date }, { h.party, EntryField::Party },
        { line.spec, EntryField::Spec }, { line.name, EntryField::Name }, { line.unit, EntryField::Unit },
        { line.price, EntryField::Price }, { line.quantity, EntryField::Quantity } };
    for (const auto &[text, field] : fields) {
        if (text.isEmpty())
            return field;
    }
    return EntryField::None;
}
