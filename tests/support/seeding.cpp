#include "seeding.h"

#include "namedquery.h"
#include "operatorrights.h"
#include "passwordhash.h"
#include "pinyin.h"
#include "tdemodm.h"
#include "testdatabase.h"

#include <QTest>

namespace Seed {

namespace {

void batchKey(SqlStatement &st, const QString &name, const QString &spec, const QString &batch)
{
    st.bind(QStringLiteral("spmc"), name)
        .bind(QStringLiteral("xhgg"), spec)
        .bind(QStringLiteral("ph"), batch)
        .bind(QStringLiteral("yxrq"), QStringLiteral("2028-12-31"))
        .bind(QStringLiteral("pzwj"), QStringLiteral("国械注准1"))
        .bind(QStringLiteral("sccj"), QStringLiteral("洪达"))
        .bind(QStringLiteral("scrq"), QStringLiteral("2026-01-01"));
}

} // namespace

void batchWithStock(TestDatabase &t, const QString &name, const QString &spec, const QString &batch, double stock,
    double salePrice, double purchasePrice)
{
    SqlStatement product = t.dm().statement(QStringLiteral(
        "insert into x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, dj, jhdj, pyzjh) "
        "values (:spmc, :xhgg, :ph, :yxrq, :pzwj, :sccj, :scrq, '支', :dj, :jhdj, :pyzjh)"));
    batchKey(product, name, spec, batch);
    product.bind(QStringLiteral("dj"), salePrice)
        .bind(QStringLiteral("jhdj"), purchasePrice)
        .bind(QStringLiteral("pyzjh"), Pinyin::initials(name))
        .run();
    SqlStatement row = t.dm().statement(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, sl, je) "
                                                       "values (:spmc, :xhgg, :ph, :yxrq, :pzwj, :sccj, :scrq, '支', :sl, :je)"));
    batchKey(row, name, spec, batch);
    row.bind(QStringLiteral("sl"), stock).bind(QStringLiteral("je"), stock * purchasePrice).run();
}

void savedBill(TestDatabase &t, const QString &number, const QString &date, const QString &party,
    const QString &partyInitials, bool outbound, std::initializer_list<Line> lines, const QString &salesman)
{
    const QString type = outbound ? QStringLiteral("出库单") : QStringLiteral("入库单");
    SqlStatement insert = t.dm().statement(QStringLiteral(
        "insert into x_djmxb (djh, khmc, khzjh, drq, jsr, spmc, spzjh, xhgg, dw, dj, sl, je, ph, yxrq, zl, sccj, scrq, "
        "djlx, ywy, sgdh) values (:djh, :khmc, :khzjh, :drq, '张三', :spmc, :spzjh, :xhgg, '支', :dj, :sl, :je, :ph, "
        ":yxrq, :pzwj, :sccj, :scrq, :djlx, :ywy, :djh)"));
    double quantity = 0;
    double amount = 0;
    for (const Line &l : lines) {
        const QString name = QString::fromUtf8(l.name);
        batchKey(insert, name, QString::fromUtf8(l.spec), QStringLiteral("B-") + QString::fromUtf8(l.spec));
        insert.bind(QStringLiteral("djh"), number)
            .bind(QStringLiteral("khmc"), party)
            .bind(QStringLiteral("khzjh"), partyInitials)
            .bind(QStringLiteral("drq"), date)
            .bind(QStringLiteral("spzjh"), Pinyin::initials(name))
            .bind(QStringLiteral("dj"), l.price)
            .bind(QStringLiteral("sl"), l.quantity)
            .bind(QStringLiteral("je"), l.price * l.quantity)
            .bind(QStringLiteral("djlx"), type)
            .bind(QStringLiteral("ywy"), salesman)
            .run();
        quantity += l.quantity;
        amount += l.price * l.quantity;
    }
    t.dm().statement(QStringLiteral("insert into x_djhzb (djh, khmc, khzjh, drq, jsr, zsl, zje, ylk, ywy, djlx, bz, yfkje, "
                                    "wfkje, sgdh) values (:djh, :khmc, :khzjh, :drq, '张三', :zsl, :zje, '阴凉', :ywy, "
                                    ":djlx, '老客户', 0, :zje, :sgdh)"))
        .bind(QStringLiteral("djh"), number)
        .bind(QStringLiteral("khmc"), party)
        .bind(QStringLiteral("khzjh"), partyInitials)
        .bind(QStringLiteral("drq"), date)
        .bind(QStringLiteral("zsl"), quantity)
        .bind(QStringLiteral("zje"), amount)
        .bind(QStringLiteral("ywy"), salesman)
        .bind(QStringLiteral("djlx"), type)
        .bind(QStringLiteral("sgdh"), QStringLiteral("SG-") + number)
        .run();
}

void receipt(TestDatabase &t, const QString &billNumber, const QString &receiptNumber, double amount)
{
    t.dm().statement(QStringLiteral("insert into x_hkb (zddh, qkdh, hkje, djrq, bz) values (:zddh, :qkdh, :hkje, "
                                    "'2026-12-01', '应收款')"))
        .bind(QStringLiteral("zddh"), receiptNumber)
        .bind(QStringLiteral("qkdh"), billNumber)
        .bind(QStringLiteral("hkje"), amount)
        .run();
    t.dm().statement(QStringLiteral("update x_djhzb set yfkje=yfkje+ :je, wfkje=wfkje- :je where djh= :djh"))
        .bind(QStringLiteral("je"), amount)
        .bind(QStringLiteral("djh"), billNumber)
        .run();
}

void staff(TestDatabase &t, const QString &number, const QString &name, const QString &password)
{
    QVERIFY(t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('%1', '%2', '%3', '经手人')")
                       .arg(name, number, PasswordHash::make(password, 1000))));
    for (OperatorRights::Right r : OperatorRights::all())
        QVERIFY(t.exec(QStringLiteral("insert into x_czyqx (py, qx, yx) values ('%1', '%2', 'Y')").arg(number, OperatorRights::name(r))));
}

} // namespace Seed
