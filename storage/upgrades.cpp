#include "upgrades.h"

#include "databaseerrors.h"
#include "gbkcollation.h"
#include "pinyin.h"
#include "schema.h"
#include "sqlfunctions.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace SchemaUpgrades {

namespace {

    using Engine = SqlDialect::Engine;

    // The statements of one step for the open database (inside its transaction).
    using Statements = QStringList (*)(const QSqlDatabase &db);

    // Rows a step writes after its statements, their values bound (never
    // written into the text); false with the engine's words in `failed`.
    using Rows = bool (*)(QSqlDatabase &db, QString *failed);

    struct Step {
        const char *what; // what the step brings, for a message when it fails
        Statements sqlite;
        Statements server;
        Rows rows = nullptr;
    };

    QStringList nothing(const QSqlDatabase &)
    {
        return {};
    }

    // The CREATE INDEX statements of schema/schema.sql that make the indexes
    // `names`, each "if not exists".
    QStringList indexesOfSchema(const QStringList &names)
    {
        static const QRegularExpression index(QStringLiteral("^CREATE (UNIQUE )?INDEX (IF NOT EXISTS )?([a-z0-9_]+) "),
            QRegularExpression::CaseInsensitiveOption);
        QStringList out;
        for (const QString &s : Schema::statements()) {
            const QRegularExpressionMatch m = index.match(s);
            if (m.hasMatch() && names.contains(m.captured(3))) {
                QString statement = s;
                out << statement.replace(index, QStringLiteral("CREATE \\1INDEX IF NOT EXISTS \\3 "));
            }
        }
        return out;
    }

    // 1. The indexes of the start-of-text searches ("like :x" with text + "%")
    // and the covering indexes of the stock and cost reads.
    QStringList searchIndexesOnFile(const QSqlDatabase &db)
    {
        QStringList out = indexesOfSchema({ QStringLiteral("x_djmxb_khmc_nocase"), QStringLiteral("x_djmxb_khzjh_nocase"),
            QStringLiteral("x_djmxb_spmc_nocase"), QStringLiteral("x_djmxb_spzjh_nocase"), QStringLiteral("x_djmxb_khmc"),
            QStringLiteral("x_djmxb_ph"), QStringLiteral("x_djhzb_khmc_nocase"), QStringLiteral("x_djhzb_khzjh_nocase"),
            QStringLiteral("x_djhzb_party"), QStringLiteral("x_hkb_khmc_nocase"), QStringLiteral("x_spmcb_cost"),
            QStringLiteral("x_jxcb_stock") });
        // Without statistics the planner prefers the unique batch index over the
        // covering ones; the two small tables are measured when those are new.
        QSqlQuery q(db);
        q.exec(QStringLiteral("select count(*) from sqlite_master where type='index' and name='x_jxcb_stock'"));
        if (q.next() && q.value(0).toInt() == 0)
            out << QStringLiteral("ANALYZE x_jxcb") << QStringLiteral("ANALYZE x_spmcb");
        return out;
    }

    QStringList searchIndexesOnServer(const QSqlDatabase &)
    {
        return SqlDialect::searchIndexes();
    }

    // 2. The server's expiry_date() and expiry_days() as this program reads
    // expiry texts (the month forms); SQLite registers its own at each opening.
    QStringList serverFunctions(const QSqlDatabase &)
    {
        return SqlFunctions::serverFunctions();
    }

    // The statements of schema/schema.sql that make `tables`, their indexes and
    // rows, so that an upgraded database has them exactly as a new one. Each
    // is made "if not exists": a server whose version record was lost, or a
    // database set back to an older version, runs the step again.
    QStringList tablesOfSchema(const QSqlDatabase &db, const QStringList &tables)
    {
        static const QRegularExpression create(
            QStringLiteral("^CREATE (TABLE|INDEX|UNIQUE INDEX) (?!IF NOT EXISTS)"), QRegularExpression::CaseInsensitiveOption);
        QStringList out;
        for (const QString &s : Schema::statements()) {
            if (std::any_of(tables.begin(), tables.end(),
                    [&s](const QString &table) { return s.contains(QLatin1Char(' ') + table + QLatin1Char(' ')); })) {
                QString statement = s;
                out << statement.replace(create, QStringLiteral("CREATE \\1 IF NOT EXISTS "));
            }
        }
        return SqlDialect::tables(out, SqlDialect::engineOf(db));
    }

    // 3. The products' device identifiers (UDI-DI) for scanning.
    QStringList deviceIdentifiers(const QSqlDatabase &db)
    {
        return tablesOfSchema(db, { QStringLiteral("x_cpbsb") });
    }

    // 4. The other initials of the names saved so far (x_dyzjb): every name
    // of the lists and of saved bills with polyphonic characters.
    QStringList alternativeInitials(const QSqlDatabase &db, Engine engine)
    {
        QStringList out = tablesOfSchema(db, { QStringLiteral("x_dyzjb") });
        if (engine == Engine::PostgreSQL)
            out << SqlDialect::alternativeInitialsSearchIndex();
        return out; // then alternativeInitialsRows
    }

    // The names' other initials, each row's values bound. All names are read
    // before the first row goes: one statement at a time on the connection.
    bool alternativeInitialsRows(QSqlDatabase &db, QString *failed)
    {
        QList<std::pair<QString, QString>> rows;
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("select khmc from x_khmcb union select spmc from x_spmcb union select sccj from x_sccjb "
                                       "union select khmc from x_djhzb union select khmc from x_djmxb union select spmc from x_djmxb"))) {
                *failed = databaseMessage(q.lastError());
                return false;
            }
            while (q.next()) {
                const QString name = q.value(0).toString();
                for (const QByteArray &variant : Pinyin::AlternativeInitials(encodeGbk(name)))
                    rows.append({ name, QString::fromLatin1(variant) });
            }
        }
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO x_dyzjb (mc, zjh) VALUES (:mc, :zjh) ON CONFLICT DO NOTHING"))) {
            *failed = databaseMessage(insert.lastError());
            return false;
        }
        for (const auto &[name, initials] : rows) {
            insert.bindValue(QStringLiteral(":mc"), name);
            insert.bindValue(QStringLiteral(":zjh"), initials);
            if (!insert.exec()) {
                *failed = databaseMessage(insert.lastError());
                return false;
            }
        }
        return true;
    }

    QStringList alternativeInitialsOnFile(const QSqlDatabase &db)
    {
        return alternativeInitials(db, Engine::SQLite);
    }

    QStringList alternativeInitialsOnServer(const QSqlDatabase &db)
    {
        return alternativeInitials(db, Engine::PostgreSQL);
    }

    // 5. Operators' rights, and the log of what was done with its head: the
    // number and hash of the newest entry, one row every append updates first
    // (so appends take turns, and removing the newest entry shows). The
    // statements are the schema's own, so an upgraded file equals a new one.
    QStringList rightsAndLog(const QSqlDatabase &db)
    {
        QStringList out = tablesOfSchema(db, { QStringLiteral("x_czyqx"), QStringLiteral("x_czrz"), QStringLiteral("x_czrzt") });
        // The head's one row, unless it is there already.
        for (QString &sql : out) {
            if (sql.startsWith(QLatin1String("INSERT INTO x_czrzt")))
                sql = QStringLiteral(
                    "INSERT INTO x_czrzt (id, xh, hash) SELECT 1, 0, '' WHERE NOT EXISTS (SELECT 1 FROM x_czrzt)");
        }
        return out;
    }

    // 6. A row for every right of every operator, with what each has today
    // (a right without its row was had), since a missing row now means the
    // right is not had; and the log read by operator, for the count of
    // failed logins in a row.
    QStringList explicitRights(const QSqlDatabase &)
    {
        const char *const rights[] = { "查看进价", "修改删除单据", "收付款登记", "盘点与期初", "编辑单位商品", "管理职员",
            "清除单据", "数据备份", "质量管理" };
        QStringList names;
        for (const char *r : rights)
            names << QStringLiteral("SELECT '%1' AS qx").arg(QString::fromUtf8(r));
        return {
            QStringLiteral("INSERT INTO x_czyqx (py, qx, yx) SELECT DISTINCT trim(z.py), r.qx, 'Y' FROM zgxxb z CROSS JOIN (%1) r "
                           "WHERE upper(trim(z.py)) <> '005' AND NOT EXISTS "
                           "(SELECT 1 FROM x_czyqx c WHERE c.py = trim(z.py) AND c.qx = r.qx)")
                .arg(names.join(QStringLiteral(" UNION ALL "))),
            QStringLiteral("CREATE INDEX IF NOT EXISTS x_czrz_czy ON x_czrz (czy, xh)"),
        };
    }

    // 7. Each text of the short reference lists once: the later copies of a
    // text go (the first keeps its initials), then a unique index keeps it so.
    QStringList referenceTextsOnce(const QSqlDatabase &)
    {
        QStringList out;
        const std::pair<const char *, const char *> lists[] = { { "x_sccjb", "sccj" }, { "x_pzwjb", "pzwj" }, { "x_zyb", "zymc" } };
        for (const auto &[table, column] : lists) {
            out << QStringLiteral("DELETE FROM %1 WHERE iid NOT IN (SELECT min(iid) FROM %1 GROUP BY %2)")
                       .arg(QLatin1String(table), QLatin1String(column))
                << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1_%2 ON %1 (%2)").arg(QLatin1String(table), QLatin1String(column));
        }
        return out;
    }

    // 8. The draft kept at closing: its paid amount, note and the saved bill it came from.
    QStringList keptDraft(const QSqlDatabase &db)
    {
        return tablesOfSchema(db, { QStringLiteral("x_djblb") });
    }

    // 9. The quality base data: the licences of parties, manufacturers and
    // products, their first-time approval, and the scanned licence pictures.
    QStringList qualifications(const QSqlDatabase &db)
    {
        return tablesOfSchema(db,
            { QStringLiteral("x_dwzz"), QStringLiteral("x_cjzz"), QStringLiteral("x_cpzz"), QStringLiteral("x_zztp") });
    }

    // 10. The inspection on arrival (x_ysjl) and the quantities it keeps from
    // sale (x_bksl); the right "验收", had by every operator who has
    // "质量管理" (each gets a row, as with every right).
    QStringList inspections(const QSqlDatabase &db)
    {
        return tablesOfSchema(db, { QStringLiteral("x_ysjl"), QStringLiteral("x_bksl") })
            << QStringLiteral("INSERT INTO x_czyqx (py, qx, yx) SELECT DISTINCT trim(z.py), '验收', coalesce((SELECT max(c.yx) "
                              "FROM x_czyqx c WHERE c.py = trim(z.py) AND c.qx = '质量管理'), 'N') FROM zgxxb z "
                              "WHERE upper(trim(z.py)) <> '005' AND NOT EXISTS "
                              "(SELECT 1 FROM x_czyqx c WHERE c.py = trim(z.py) AND c.qx = '验收')");
    }

    // 11. The review of outbound bills at dispatch, batches locked on a
    // quality problem, and the recalls of batches with their contacts.
    QStringList dispatchReviewAndQualityLock(const QSqlDatabase &db)
    {
        return tablesOfSchema(
            db, { QStringLiteral("x_ckfh"), QStringLiteral("x_zlsd"), QStringLiteral("x_zh"), QStringLiteral("x_zhlx") });
    }

    // 12. The settings that govern the books (the GSP controls and their days),
    // kept in the books for every workstation (the program's first start on
    // them stores what its settings file says); who entered an inspection.
    QStringList bookSettings(const QSqlDatabase &db)
    {
        QStringList out = tablesOfSchema(db, { QStringLiteral("x_ztsz") });
        // x_ysjl made by an earlier step from this schema has the column already.
        if (!db.record(QStringLiteral("x_ysjl")).contains(QStringLiteral("lrrbh")))
            out << QStringLiteral("ALTER TABLE x_ysjl ADD COLUMN lrrbh TEXT NOT NULL DEFAULT ''");
        return out;
    }

    // 13. Voided bills kept whole, the numbers of cleared bills, and each
    // dispatch review tied to the header row it reviewed (x_ckfh.hzid). A
    // review in force names its bill's header where the header still has the
    // review's date and customer; any other is of a bill no longer there.
    QStringList keptRecords(const QSqlDatabase &db)
    {
        QStringList out = tablesOfSchema(db,
            { QStringLiteral("x_zfdjhzb"), QStringLiteral("x_zfdjmxb"), QStringLiteral("x_zfhkb"), QStringLiteral("x_qcdjh") });
        // x_ckfh made by an earlier step from this schema has the column already.
        if (!db.record(QStringLiteral("x_ckfh")).contains(QStringLiteral("hzid")))
            out << QStringLiteral("ALTER TABLE x_ckfh ADD COLUMN hzid INTEGER NOT NULL DEFAULT 0");
        out << indexesOfSchema({ QStringLiteral("x_ckfh_hzid") })
            << QStringLiteral("UPDATE x_ckfh SET hzid = coalesce((SELECT max(h.iid) FROM x_djhzb h WHERE h.djh = x_ckfh.djh "
                              "AND h.drq = x_ckfh.drq AND h.khmc = x_ckfh.khmc), 0) WHERE zt = '有效' AND hzid = 0");
        return out;
    }

    // 14. The numbers of deleted operators, kept so that none is given again.
    QStringList retiredStaffNumbers(const QSqlDatabase &db)
    {
        return tablesOfSchema(db, { QStringLiteral("x_tyzgbh") });
    }

    const Step kSteps[] = {
        { "查询用的索引", searchIndexesOnFile, searchIndexesOnServer },
        { "有效期函数", nothing, serverFunctions },
        { "产品标识表", deviceIdentifiers, deviceIdentifiers },
        { "多音字的其他助记符", alternativeInitialsOnFile, alternativeInitialsOnServer, alternativeInitialsRows },
        { "操作员权限与操作日志", rightsAndLog, rightsAndLog },
        { "操作员权限逐项记录", explicitRights, explicitRights },
        { "参考文字不重复", referenceTextsOnce, referenceTextsOnce },
        { "保留单据的金额和备注", keptDraft, keptDraft },
        { "首营资料与证照", qualifications, qualifications },
        { "验收记录与修改原因", inspections, inspections },
        { "出库复核与质量锁定", dispatchReviewAndQualityLock, dispatchReviewAndQualityLock },
        { "账套设置与验收录入人", bookSettings, bookSettings },
        { "作废单据与GSP记录保存", keptRecords, keptRecords },
        { "停用的职员编号", retiredStaffNumbers, retiredStaffNumbers },
    };

    // The recorded version, and whether there is a record at all.
    int readVersion(const QSqlDatabase &db, bool *recorded)
    {
        QSqlQuery q(db);
        *recorded = true;
        if (SqlDialect::engineOf(db) == Engine::SQLite)
            return q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toInt() : -1;
        if (!q.exec(QStringLiteral("select to_regclass('quvo_schema_version') is not null")) || !q.next())
            return -1;
        if (!q.value(0).toBool()) {
            *recorded = false;
            return 0;
        }
        return q.exec(QStringLiteral("select max(version) from quvo_schema_version")) && q.next() ? q.value(0).toInt() : -1;
    }

} // namespace

int versionBringing(const char *what)
{
    for (int i = 0; i < int(std::size(kSteps)); ++i) {
        if (qstrcmp(kSteps[i].what, what) == 0)
            return i + 1;
    }
    return -1;
}

int currentVersion()
{
    return static_cast<int>(std::size(kSteps));
}

int versionOf(const QSqlDatabase &db)
{
    bool recorded = false;
    return readVersion(db, &recorded);
}

QStringList recordVersion(Engine engine, int version, bool fresh)
{
    if (engine == Engine::SQLite)
        return { QStringLiteral("PRAGMA user_version = %1").arg(version) };
    if (fresh)
        return { QStringLiteral("CREATE TABLE quvo_schema_version (version INTEGER NOT NULL)"),
            QStringLiteral("INSERT INTO quvo_schema_version (version) VALUES (%1)").arg(version) };
    return { QStringLiteral("UPDATE quvo_schema_version SET version = %1").arg(version) };
}

bool upgrade(QSqlDatabase &db, QString *error)
{
    const Engine engine = SqlDialect::engineOf(db);
    for (;;) {
        QSqlQuery q(db);
        // SQLite: the write lock at once, so a second program waits instead of
        // failing half-way; a server: one workstation upgrades, the others
        // wait and find it done.
        bool ok = engine == Engine::SQLite
            ? q.exec(QStringLiteral("BEGIN IMMEDIATE"))
            : (q.exec(QStringLiteral("BEGIN"))
                // "already exists, skipping" of an older server is nobody's business.
                && q.exec(QStringLiteral("SET LOCAL client_min_messages = warning"))
                && q.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('quvo-schema'))")));
        bool recorded = false;
        const int version = ok ? readVersion(db, &recorded) : -1;
        if (ok && version >= currentVersion()) {
            q.exec(QStringLiteral("COMMIT"));
            return true;
        }
        QString failed;
        if (!ok || version < 0) {
            failed = databaseMessage(q.lastError());
        } else {
            const Step &step = kSteps[version];
            QStringList statements = (engine == Engine::SQLite ? step.sqlite : step.server)(db);
            const qsizetype recordAt = statements.size();
            statements << recordVersion(engine, version + 1, !recorded);
            for (qsizetype i = 0; i < statements.size(); ++i) {
                QString why;
                if (i == recordAt && step.rows && !step.rows(db, &why)) {
                    failed = QStringLiteral("第%1步（%2）：%3").arg(version + 1).arg(QString::fromUtf8(step.what), why);
                    break;
                }
                if (!q.exec(statements.at(i))) {
                    failed = QStringLiteral("第%1步（%2）：%3")
                                 .arg(version + 1)
                                 .arg(QString::fromUtf8(step.what), databaseMessage(q.lastError()));
                    break;
                }
            }
            if (failed.isEmpty() && q.exec(QStringLiteral("COMMIT")))
                continue;
            if (failed.isEmpty())
                failed = databaseMessage(q.lastError());
        }
        q.exec(QStringLiteral("ROLLBACK"));
        *error = failed;
        return false;
    }
}

} // namespace SchemaUpgrades
