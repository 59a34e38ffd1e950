#include "qualifications.h"

#include "booksettings.h"

#include "errors.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "qualitycheck.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Qualifications {

namespace {

    struct Table {
        QString name;
        QString first; // key columns
        QString second; // empty for a manufacturer
        QString pictureKind; // lx of its pictures
    };

    Table tableOf(Kind kind)
    {
        switch (kind) {
        case Kind::Party:
            return { QStringLiteral("x_dwzz"), QStringLiteral("khmc"), QStringLiteral("bz"), QStringLiteral("单位") };
        case Kind::Maker:
            return { QStringLiteral("x_cjzz"), QStringLiteral("sccj"), QString(), QStringLiteral("厂家") };
        case Kind::Product:
            break;
        }
        return { QStringLiteral("x_cpzz"), QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("商品") };
    }

    bool approved(Kind kind)
    {
        return kind != Kind::Maker;
    }

    QString keyCondition(const Table &t)
    {
        QString c = QStringLiteral(" where %1= :k1 ").arg(t.first);
        if (!t.second.isEmpty())
            c += QStringLiteral(" and %1= :k2 ").arg(t.second);
        return c;
    }

    void bindKey(SqlStatement &st, const Table &t, const Owner &owner)
    {
        st.bind(QStringLiteral("k1"), owner.name);
        if (!t.second.isEmpty())
            st.bind(QStringLiteral("k2"), owner.second);
    }

    // The owner's row, made empty when there is none, locked on a server; its record.
    QSqlRecord lockedRow(TDemoDM &dm, const Owner &owner)
    {
        const Table t = tableOf(owner.kind);
        QString columns = t.first, params = QStringLiteral(":k1");
        if (!t.second.isEmpty()) {
            columns += QLatin1Char(',') + t.second;
            params += QStringLiteral(",:k2");
        }
        SqlStatement add = dm.statement(
            QStringLiteral("insert into %1(%2) values(%3) on conflict do nothing").arg(t.name, columns, params));
        bindKey(add, t, owner);
        add.run();
        SqlStatement row = dm.statement(QStringLiteral("select * from ") + t.name + keyCondition(t) + ServerLocks::forUpdate(dm));
        bindKey(row, t, owner);
        QSqlQuery &q = row.exec();
        if (!q.next())
            throw QuvoError(QStringLiteral("%1的首营资料没有找到，请重试。").arg(owner.text()));
        return q.record();
    }

    QString shown(const QString &value)
    {
        return value.isEmpty() ? QStringLiteral("（空）") : value;
    }

    bool blank(const Values &v, const char *column)
    {
        return v.value(QLatin1String(column)).trimmed().isEmpty();
    }

    // What an approval needs and is not given, by its labels.
    QStringList missingForApproval(Kind kind, const Values &v)
    {
        QStringList missing;
        if (kind == Kind::Product) {
            if (blank(v, "gllb"))
                missing << QStringLiteral("管理类别");
            if (blank(v, "zczh"))
                missing << QStringLiteral("注册证号或备案凭证号");
            if (blank(v, "zczyxq"))
                missing << QStringLiteral("注册证有效期至");
        } else if (kind == Kind::Party) {
            // A hospital holds a practice licence instead of a trading licence.
            const bool hospital = !blank(v, "yljgxkz");
            if (hospital) {
                if (blank(v, "yljgyxq"))
                    missing << QStringLiteral("执业许可证有效期至");
            } else {
                if (blank(v, "jyxkz"))
                    missing << QStringLiteral("医疗器械经营许可证号（医疗机构填执业许可证号）");
                if (blank(v, "jyxkzyxq"))
                    missing << QStringLiteral("经营许可证有效期至");
            }
        }
        return missing;
    }

    QString normalisedDate(const QString &text)
    {
        const QString t = text.trimmed();
        if (t.isEmpty() || t == QualityCheck::kPermanent)
            return t;
        return TextConv::dateText(TextConv::toDate(t));
    }

} // namespace

QString Owner::text() const
{
    switch (kind) {
    case Kind::Party:
        return QStringLiteral("%1“%2”").arg(second, name);
    case Kind::Maker:
        return QStringLiteral("生产厂家“%1”").arg(name);
    case Kind::Product:
        break;
    }
    return QStringLiteral("商品“%1 %2”").arg(name, second);
}

QList<Field> fields(Kind kind)
{
    switch (kind) {
    case Kind::Party:
        return { { QStringLiteral("xydm"), QStringLiteral("统一社会信用代码") },
            { QStringLiteral("yyzzyxq"), QStringLiteral("营业执照有效期至"), true },
            { QStringLiteral("jyxkz"), QStringLiteral("医疗器械经营许可证号") },
            { QStringLiteral("jyxkzyxq"), QStringLiteral("经营许可证有效期至"), true },
            { QStringLiteral("bapz"), QStringLiteral("第二类医疗器械经营备案凭证号") },
            { QStringLiteral("yljgxkz"), QStringLiteral("医疗机构执业许可证号") },
            { QStringLiteral("yljgyxq"), QStringLiteral("执业许可证有效期至"), true },
            { QStringLiteral("jyfw"), QStringLiteral("经营范围") }, { QStringLiteral("jylb"), QStringLiteral("经营类别") },
            { QStringLiteral("zllxr"), QStringLiteral("质量联系人") }, { QStringLiteral("zldh"), QStringLiteral("联系电话") },
            { QStringLiteral("shzt"), QStringLiteral("首营审核状态") }, { QStringLiteral("shyj"), QStringLiteral("审核意见") } };
    case Kind::Maker:
        return { { QStringLiteral("scxkz"), QStringLiteral("生产许可证号或备案号") },
            { QStringLiteral("scxkzyxq"), QStringLiteral("生产许可证有效期至"), true } };
    case Kind::Product:
        break;
    }
    return { { QStringLiteral("zczh"), QStringLiteral("注册证号或备案凭证号") },
        { QStringLiteral("zczyxq"), QStringLiteral("注册证有效期至"), true }, { QStringLiteral("gllb"), QStringLiteral("管理类别") },
        { QStringLiteral("ccyq"), QStringLiteral("储运条件") }, { QStringLiteral("shzt"), QStringLiteral("首营审核状态") },
        { QStringLiteral("shyj"), QStringLiteral("审核意见") } };
}

Values read(TDemoDM &dm, const Owner &owner)
{
    const Table t = tableOf(owner.kind);
    SqlStatement st = dm.statement(QStringLiteral("select * from ") + t.name + keyCondition(t));
    bindKey(st, t, owner);
    QSqlQuery &q = st.exec();
    Values out;
    const bool found = q.next();
    for (const Field &f : fields(owner.kind))
        out.insert(f.column, found ? q.value(f.column).toString() : QString());
    out.insert(QStringLiteral("iid"), found ? q.value(QStringLiteral("iid")).toString() : QStringLiteral("0"));
    if (approved(owner.kind)) {
        if (!found)
            out.insert(QStringLiteral("shzt"), QualityCheck::kPending);
        for (const char *c : { "shr", "shrq" })
            out.insert(QLatin1String(c), found ? q.value(QLatin1String(c)).toString() : QString());
    }
    return out;
}

Values save(TDemoDM &dm, const Owner &owner, const Values &values, const QDate &today)
{
    const QList<Field> all = fields(owner.kind);
    Values wanted;
    for (const Field &f : all)
        wanted.insert(f.column, f.date ? normalisedDate(values.value(f.column)) : values.value(f.column));
    if (approved(owner.kind)) {
        const QString state = wanted.value(QStringLiteral("shzt"));
        if (state != QualityCheck::kPending && state != QualityCheck::kApproved && state != QualityCheck::kStopped)
            throw QuvoError(QStringLiteral("首营审核状态只能是待审核、已审核或停用！"));
        const QStringList missing = state == QualityCheck::kApproved ? missingForApproval(owner.kind, wanted) : QStringList();
        if (!missing.isEmpty())
            throw QuvoError(QStringLiteral("%1不能审核：%2不能为空。").arg(owner.text(), missing.join(QStringLiteral("、"))));
    }
    OperatorRights::demand(dm, OperatorRights::Right::Quality);

    Transaction tx(dm.db());
    const QSqlRecord before = lockedRow(dm, owner);
    const Table t = tableOf(owner.kind);
    QStringList sets, changes;
    for (const Field &f : all) {
        sets << QStringLiteral("%1= :%1").arg(f.column);
        const QString was = before.value(f.column).toString();
        if (was != wanted.value(f.column))
            changes << QStringLiteral("%1 %2").arg(f.label, OperationLog::change(shown(was), shown(wanted.value(f.column))));
    }
    const bool stateChanged = approved(owner.kind) && before.value(QStringLiteral("shzt")).toString() != wanted.value(QStringLiteral("shzt"));
    // Four eyes, when the shop asks for them: who last changed the file does not approve it.
    if (stateChanged && wanted.value(QStringLiteral("shzt")) == QualityCheck::kApproved
        && BookSettings::isOn(dm, QStringLiteral("strzlfl"))) {
        int otherChanges = 0;
        for (const Field &f : all) {
            if (f.column != QLatin1String("shzt") && f.column != QLatin1String("shyj")
                && before.value(f.column).toString() != wanted.value(f.column))
                ++otherChanges;
        }
        const QString lastChanger = OperationLog::lastOperatorOf(dm, kLogAction, owner.text() + QStringLiteral("："));
        if (otherChanges > 0 || lastChanger.compare(dm.operatorNumber().trimmed(), Qt::CaseInsensitive) == 0)
            throw QuvoError(QStringLiteral("质量审核与操作分离：%1的首营资料是您修改的，须由另一人审核。").arg(owner.text()));
    }
    if (stateChanged)
        sets << QStringLiteral("shr= :shr") << QStringLiteral("shrq= :shrq");
    SqlStatement update = dm.statement(QStringLiteral("update %1 set %2 where iid= :iid").arg(t.name, sets.join(QLatin1Char(','))));
    for (const Field &f : all)
        update.bind(f.column, wanted.value(f.column));
    if (stateChanged)
        update.bind(QStringLiteral("shr"), dm.operatorName()).bind(QStringLiteral("shrq"), today);
    update.bind(QStringLiteral("iid"), before.value(QStringLiteral("iid")).toLongLong());
    if (update.changed() != 1)
        throw QuvoError(QStringLiteral("%1的首营资料没有保存，请重试。").arg(owner.text()));
    if (!changes.isEmpty())
        OperationLog::append(dm, kLogAction, QString(), owner.text() + QStringLiteral("：") + changes.join(QStringLiteral("；")));
    tx.commit();
    Values kept = read(dm, owner);
    if (approved(owner.kind) && kept.value(QStringLiteral("shzt")) == QualityCheck::kApproved) {
        const QString warning = expiryWarning(owner, kept, today);
        if (!warning.isEmpty())
            kept.insert(kWarning, warning);
    }
    return kept;
}

QString expiryWarning(const Owner &owner, const Values &values, const QDate &today)
{
    QStringList expired;
    for (const Field &f : fields(owner.kind)) {
        const QString until = values.value(f.column).trimmed();
        if (f.date && QualityCheck::validity(until, today) == QualityCheck::Validity::Expired)
            expired << QStringLiteral("%1 %2").arg(f.label, until);
    }
    if (expired.isEmpty())
        return {};
    return QStringLiteral("%1的证照已过期：%2。请尽快取得新证。").arg(owner.text(), expired.join(QStringLiteral("；")));
}

QList<Picture> pictures(TDemoDM &dm, const Owner &owner)
{
    const Table t = tableOf(owner.kind);
    SqlStatement row = dm.statement(QStringLiteral("select iid from ") + t.name + keyCondition(t));
    bindKey(row, t, owner);
    const QVariant zzid = row.scalar();
    QList<Picture> out;
    if (!zzid.isValid())
        return out;
    SqlStatement st = dm.statement(QStringLiteral("select iid, wjm, rq from x_zztp where lx= :lx and zzid= :zzid order by iid"));
    st.bind(QStringLiteral("lx"), t.pictureKind).bind(QStringLiteral("zzid"), zzid.toLongLong());
    QSqlQuery &q = st.exec();
    while (q.next())
        out.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString() });
    return out;
}

QByteArray pictureBytes(TDemoDM &dm, qint64 picture)
{
    SqlStatement st = dm.statement(QStringLiteral("select nr from x_zztp where iid= :iid"));
    st.bind(QStringLiteral("iid"), picture);
    return QByteArray::fromBase64(st.scalar().toString().toLatin1());
}

QString pictureType(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("%PDF-"))
        return QStringLiteral("pdf");
    return {};
}

qint64 addPicture(TDemoDM &dm, const Owner &owner, const QString &fileName, const QByteArray &bytes, const QDate &today)
{
    if (pictureType(bytes).isEmpty())
        throw QuvoError(QStringLiteral("“%1”不是PNG、JPG或PDF文件，不能保存。").arg(fileName));
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    Transaction tx(dm.db());
    const QSqlRecord row = lockedRow(dm, owner);
    SqlStatement add = dm.statement(QStringLiteral("insert into x_zztp(lx,zzid,wjm,nr,rq) values(:lx,:zzid,:wjm,:nr,:rq)"));
    add.bind(QStringLiteral("lx"), tableOf(owner.kind).pictureKind)
        .bind(QStringLiteral("zzid"), row.value(QStringLiteral("iid")).toLongLong())
        .bind(QStringLiteral("wjm"), fileName)
        .bind(QStringLiteral("nr"), QString::fromLatin1(bytes.toBase64()))
        .bind(QStringLiteral("rq"), today);
    const qint64 iid = add.exec().lastInsertId().toLongLong();
    OperationLog::append(dm, kLogAction, QString(),
        owner.text() + QStringLiteral("：证照图片 %1").arg(OperationLog::change(QStringLiteral("（无）"), fileName)));
    tx.commit();
    return iid;
}

void removePicture(TDemoDM &dm, const Owner &owner, qint64 picture)
{
    OperatorRights::demand(dm, OperatorRights::Right::Quality);
    Transaction tx(dm.db());
    const QSqlRecord row = lockedRow(dm, owner);
    SqlStatement name = dm.statement(QStringLiteral("select wjm from x_zztp where iid= :iid and lx= :lx and zzid= :zzid"));
    const Table t = tableOf(owner.kind);
    const qint64 zzid = row.value(QStringLiteral("iid")).toLongLong();
    name.bind(QStringLiteral("iid"), picture).bind(QStringLiteral("lx"), t.pictureKind).bind(QStringLiteral("zzid"), zzid);
    const QString fileName = name.scalar().toString();
    SqlStatement del = dm.statement(QStringLiteral("delete from x_zztp where iid= :iid and lx= :lx and zzid= :zzid"));
    del.bind(QStringLiteral("iid"), picture).bind(QStringLiteral("lx"), t.pictureKind).bind(QStringLiteral("zzid"), zzid);
    if (del.changed() != 1)
        throw QuvoError(QStringLiteral("这张证照图片已被删除。"));
    OperationLog::append(dm, kLogAction, QString(),
        owner.text() + QStringLiteral("：证照图片 %1").arg(OperationLog::change(fileName, QStringLiteral("（无）"))));
    tx.commit();
}

} // namespace Qualifications

namespace Qualifications {

QStringList approvalsOf(TDemoDM &dm, const QString &name, const QString &spec)
{
    SqlStatement st = dm.statement(
        QStringLiteral("select distinct pzwj from x_spmcb where spmc= :spmc and xhgg= :xhgg and pzwj<>'' order by pzwj"));
    st.bind(QStringLiteral("spmc"), name).bind(QStringLiteral("xhgg"), spec);
    QSqlQuery &q = st.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace Qualifications

namespace Qualifications {

QList<Field> exchangeFields(Kind kind)
{
    switch (kind) {
    case Kind::Party:
        return { { QStringLiteral("xydm"), QStringLiteral("统一社会信用代码") },
            { QStringLiteral("yyzzyxq"), QStringLiteral("营业执照有效期"), true },
            { QStringLiteral("jyxkz"), QStringLiteral("经营许可证号") },
            { QStringLiteral("jyxkzyxq"), QStringLiteral("经营许可证有效期"), true },
            { QStringLiteral("bapz"), QStringLiteral("备案凭证号") }, { QStringLiteral("yljgxkz"), QStringLiteral("执业许可证号") },
            { QStringLiteral("yljgyxq"), QStringLiteral("执业许可证有效期"), true },
            { QStringLiteral("jyfw"), QStringLiteral("经营范围") }, { QStringLiteral("jylb"), QStringLiteral("经营类别") },
            { QStringLiteral("zllxr"), QStringLiteral("质量联系人") }, { QStringLiteral("zldh"), QStringLiteral("质量联系电话") },
            { QStringLiteral("shzt"), QStringLiteral("首营状态") } };
    case Kind::Product:
        return { { QStringLiteral("zczh"), QStringLiteral("注册证号") },
            { QStringLiteral("zczyxq"), QStringLiteral("注册证有效期"), true },
            { QStringLiteral("gllb"), QStringLiteral("管理类别") }, { QStringLiteral("ccyq"), QStringLiteral("储运条件") },
            { QStringLiteral("shzt"), QStringLiteral("首营状态") } };
    case Kind::Maker:
        break;
    }
    return {};
}

QString exchangeKey(const QString &name, const QString &second)
{
    return name + QChar(0x1f) + second;
}

QHash<QString, Values> readAll(TDemoDM &dm, Kind kind)
{
    const Table t = tableOf(kind);
    SqlStatement st = dm.statement(QStringLiteral("select * from ") + t.name);
    QSqlQuery &q = st.exec();
    QHash<QString, Values> out;
    while (q.next()) {
        Values v;
        for (const Field &f : fields(kind))
            v.insert(f.column, q.value(f.column).toString());
        out.insert(exchangeKey(q.value(t.first).toString(), t.second.isEmpty() ? QString() : q.value(t.second).toString()), v);
    }
    return out;
}

bool importCells(TDemoDM &dm, const Owner &owner, const QStringList &cells, const QDate &today)
{
    const QList<Field> columns = exchangeFields(owner.kind);
    bool given = false;
    for (int i = 0; i < columns.size(); ++i)
        given = given || !cells.value(i).trimmed().isEmpty();
    if (!given)
        return false;
    const Values kept = read(dm, owner);
    Values wanted = kept;
    for (int i = 0; i < columns.size(); ++i) {
        const Field &f = columns.at(i);
        const QString cell = cells.value(i).trimmed();
        if (f.column == QStringLiteral("shzt") && cell.isEmpty())
            continue;
        if (f.date && !cell.isEmpty() && cell != QualityCheck::kPermanent) {
            try {
                TextConv::toDate(cell);
            } catch (const ConversionError &) {
                throw QuvoError(QStringLiteral("%1“%2”应是日期（例如 2027-12-31）或“长期”。").arg(f.label, cell));
            }
        }
        wanted.insert(f.column, f.date ? normalisedDate(cell) : cell);
    }
    bool changed = false;
    for (const Field &f : fields(owner.kind))
        changed = changed || wanted.value(f.column) != kept.value(f.column);
    if (!changed)
        return false;
    if (wanted.value(QStringLiteral("shzt")) != kept.value(QStringLiteral("shzt"))
        && !OperatorRights::has(dm, OperatorRights::Right::Quality))
        throw QuvoError(QStringLiteral("%1的首营状态“%2”不能导入：只有有“质量管理”权限的操作员才能做首营审核。")
                            .arg(owner.text(), wanted.value(QStringLiteral("shzt"))));
    save(dm, owner, wanted, today);
    return true;
}

} // namespace Qualifications
