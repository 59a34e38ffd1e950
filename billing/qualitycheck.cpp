#include "qualitycheck.h"

#include "expiry.h"
#include "namedquery.h"
#include "prompter.h"
#include "tdemodm.h"
#include "tglobal.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace QualityCheck {

namespace {

    QString partyWord(const BillHeader &header)
    {
        return header.outbound ? QStringLiteral("购货单位") : QStringLiteral("供货单位");
    }

    QString expiredText(const QString &whose, const QString &licence, const QString &until)
    {
        return QStringLiteral("%1的%2已于%3过期，不能开单。").arg(whose, licence, until);
    }

    QString stateText(const QString &whose, const QString &state)
    {
        return QStringLiteral("%1的首营审核状态为“%2”，不能开单。").arg(whose, state);
    }

    // The record of a party, empty when it has none.
    QSqlRecord partyRecord(TDemoDM &dm, const BillHeader &header)
    {
        SqlStatement q = dm.statement(QStringLiteral("select * from x_dwzz where khmc= :khmc and bz= :bz "));
        q.bind(QStringLiteral("khmc"), header.party).bind(QStringLiteral("bz"), header.partyKind());
        QSqlQuery &r = q.exec();
        return r.next() ? r.record() : QSqlRecord();
    }

    QSqlRecord productRecord(TDemoDM &dm, const LineFields &line)
    {
        SqlStatement q = dm.statement(QStringLiteral("select * from x_cpzz where spmc= :spmc and xhgg= :xhgg "));
        q.bind(QStringLiteral("spmc"), line.name).bind(QStringLiteral("xhgg"), line.spec);
        QSqlQuery &r = q.exec();
        return r.next() ? r.record() : QSqlRecord();
    }

    QString text(const QSqlRecord &r, const char *column)
    {
        return r.isEmpty() ? QString() : r.value(QLatin1String(column)).toString();
    }

    QString batchRefusal(const BillHeader &header, const LineFields &line, const QDate &today)
    {
        if (line.batch.trimmed().isEmpty())
            return QStringLiteral("按GSP控制开单时批号不能为空！");
        if (line.expiryDate.trimmed().isEmpty())
            return QStringLiteral("按GSP控制开单时有效期不能为空！");
        if (header.outbound && Expiry::of(line.expiryDate, today, 0) == Expiry::State::Expired)
            return QStringLiteral("批号%1已于%2过期，不能出库。").arg(line.batch, line.expiryDate);
        return {};
    }

    QString productRefusal(TDemoDM &dm, const BillHeader &header, const QSqlRecord &party, const LineFields &line,
        const QDate &today)
    {
        const QSqlRecord product = productRecord(dm, line);
        const QString whose = QStringLiteral("商品“%1 %2”").arg(line.name, line.spec);
        const QString state = product.isEmpty() ? kPending : text(product, "shzt");
        if (state != kApproved)
            return stateText(whose, state);
        const QString until = text(product, "zczyxq");
        if (validity(until, today) == Validity::Expired)
            return expiredText(whose, QStringLiteral("医疗器械注册证（备案凭证）"), until);
        // A customer trading in devices needs the class in its scope; a
        // hospital buys for its own use under its practice licence.
        const QString deviceClass = text(product, "gllb");
        if (header.outbound && (deviceClass == QLatin1String("II") || deviceClass == QLatin1String("III"))
            && text(party, "yljgxkz").trimmed().isEmpty() && !classesOf(text(party, "jylb")).contains(deviceClass))
            return QStringLiteral("%1“%2”的经营范围不含%3医疗器械，不能开单。")
                .arg(partyWord(header), header.party, classText(deviceClass));
        return {};
    }

    QString partyRefusalOf(const BillHeader &header, const QSqlRecord &party, const QDate &today)
    {
        const QString whose = QStringLiteral("%1“%2”").arg(partyWord(header), header.party);
        const QString state = party.isEmpty() ? kPending : text(party, "shzt");
        if (state != kApproved)
            return stateText(whose, state);
        const std::pair<const char *, const char *> licences[] = { { "营业执照", "yyzzyxq" },
            { "医疗器械经营许可证", "jyxkzyxq" }, { "医疗机构执业许可证", "yljgyxq" } };
        for (const auto &[licence, column] : licences) {
            const QString until = text(party, column);
            if (validity(until, today) == Validity::Expired)
                return expiredText(whose, QString::fromUtf8(licence), until);
        }
        return {};
    }

} // namespace

QStringList classes()
{
    return { QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III") };
}

QString classText(const QString &deviceClass)
{
    return QStringLiteral("第%1类").arg(deviceClass);
}

QStringList classesOf(const QString &stored)
{
    QStringList out;
    for (const QString &c : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (classes().contains(c.trimmed()))
            out << c.trimmed();
    }
    return out;
}

QString storedClasses(const QStringList &chosen)
{
    QStringList out;
    for (const QString &c : classes()) {
        if (chosen.contains(c))
            out << c;
    }
    return out.join(QLatin1Char(','));
}

Validity validity(const QString &until, const QDate &today, int warnDays)
{
    const QString t = until.trimmed();
    if (t.isEmpty())
        return Validity::None;
    if (t == kPermanent)
        return Validity::Permanent;
    const QDate last = QDate::fromString(t, Qt::ISODate);
    if (!last.isValid())
        return Validity::None;
    if (last < today)
        return Validity::Expired;
    return today.daysTo(last) <= warnDays ? Validity::Soon : Validity::Valid;
}

QString partyRefusal(TDemoDM &dm, const BillHeader &header, const QDate &today)
{
    return partyRefusalOf(header, partyRecord(dm, header), today);
}

QString lineRefusal(TDemoDM &dm, const BillHeader &header, const LineFields &line, const QDate &today)
{
    const QString batch = batchRefusal(header, line, today);
    if (!batch.isEmpty())
        return batch;
    const QSqlRecord party = partyRecord(dm, header);
    const QString refused = partyRefusalOf(header, party, today);
    if (!refused.isEmpty())
        return refused;
    return productRefusal(dm, header, party, line, today);
}

bool lineAllowed(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const BillHeader &header, const LineFields &line,
    const QDate &today)
{
    if (!global.gspControlOn())
        return true;
    const QString refused = lineRefusal(dm, header, line, today);
    if (refused.isEmpty())
        return true;
    prompter.warn(refused);
    return false;
}

bool billAllowed(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const BillHeader &header, const QDate &today)
{
    if (!global.gspControlOn())
        return true;
    const QSqlRecord party = partyRecord(dm, header);
    QString refused = partyRefusalOf(header, party, today);
    SqlStatement draft = dm.statement(QStringLiteral("select * from x_djmxlsb order by iid"));
    QSqlQuery &q = draft.exec();
    while (refused.isEmpty() && q.next()) {
        const LineFields line = LineFields::fromLine(q.record());
        refused = batchRefusal(header, line, today);
        if (refused.isEmpty())
            refused = productRefusal(dm, header, party, line, today);
    }
    if (refused.isEmpty())
        return true;
    prompter.warn(refused);
    return false;
}

} // namespace QualityCheck
