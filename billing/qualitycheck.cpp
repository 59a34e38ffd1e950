#include "qualitycheck.h"

#include "errors.h"
#include "expiry.h"
#include "namedquery.h"
#include "prompter.h"
#include "tdemodm.h"
#include "tglobal.h"
#include "transaction.h"

#include <QHash>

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

    QString productRefusalOf(const BillHeader &header, const QSqlRecord &party, const QSqlRecord &product,
        const LineFields &line, const QDate &today)
    {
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

    QString productRefusal(TDemoDM &dm, const BillHeader &header, const QSqlRecord &party, const LineFields &line,
        const QDate &today)
    {
        return productRefusalOf(header, party, productRecord(dm, line), line, today);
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

QString draftRefusal(TDemoDM &dm, const BillHeader &header, const QDate &today)
{
    // Inside a save on a server the rows read stay share-locked until it ends:
    // an approval withdrawn or a licence changed by another workstation at this
    // moment is waited for and then seen, or waits for the save.
    const QString locked = dm.onServer() && Transaction::isOpen(dm.db()) ? QStringLiteral(" for share") : QString();
    SqlStatement partyRow = dm.statement(QStringLiteral("select * from x_dwzz where khmc= :khmc and bz= :bz") + locked);
    partyRow.bind(QStringLiteral("khmc"), header.party).bind(QStringLiteral("bz"), header.partyKind());
    SqlStatement productRows = dm.statement(QStringLiteral("select * from x_cpzz where exists (select 1 from x_djmxlsb d "
                                                           "where d.spmc=x_cpzz.spmc and d.xhgg=x_cpzz.xhgg)")
        + locked);
    SqlStatement draft = dm.statement(QStringLiteral("select * from x_djmxlsb order by iid"));
    const QList<QList<QSqlRecord>> read = SqlStatement::recordsOfEach({ &partyRow, &productRows, &draft });
    const QSqlRecord party = read.at(0).isEmpty() ? QSqlRecord() : read.at(0).first();
    QHash<QString, QSqlRecord> products;
    for (const QSqlRecord &r : read.at(1))
        products.insert(r.value(QStringLiteral("spmc")).toString() + QChar(0x1f) + r.value(QStringLiteral("xhgg")).toString(), r);
    QString refused = partyRefusalOf(header, party, today);
    for (int i = 0; refused.isEmpty() && i < read.at(2).size(); ++i) {
        const LineFields line = LineFields::fromLine(read.at(2).at(i));
        refused = batchRefusal(header, line, today);
        if (refused.isEmpty())
            refused = productRefusalOf(header, party, products.value(line.name + QChar(0x1f) + line.spec), line, today);
    }
    return refused;
}

bool billAllowed(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const BillHeader &header, const QDate &today)
{
    if (!global.gspControlOn())
        return true;
    const QString refused = draftRefusal(dm, header, today);
    if (refused.isEmpty())
        return true;
    prompter.warn(refused);
    return false;
}

void refuseInsideSave(TDemoDM &dm, const TGlobal &global, const BillHeader &header, const QDate &today)
{
    if (!global.gspControlOn())
        return;
    if (const QString refused = draftRefusal(dm, header, today); !refused.isEmpty())
        throw QuvoError(refused);
}


bool registrationAgrees(TDemoDM &dm, const TGlobal &global, Prompter &prompter, const LineFields &line)
{
    const QString approval = line.approval.trimmed();
    if (approval.isEmpty())
        return true;
    const QString registered = text(productRecord(dm, line), "zczh").trimmed();
    if (registered.isEmpty() || registered == approval)
        return true;
    const QString differs = QStringLiteral("批准文号“%1”与商品“%2 %3”登记的注册证号“%4”不同")
                                .arg(approval, line.name, line.spec, registered);
    if (global.gspControlOn()) {
        prompter.warn(differs + QStringLiteral("，按GSP控制开单时不能录入。"));
        return false;
    }
    return prompter.askDefaultNo(differs + QStringLiteral("，确认要录入吗？"));
}

} // namespace QualityCheck
