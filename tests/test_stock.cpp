// The stock report, opening stock, stocktaking, near-expiry and batch trace.
#include "batchtracedialog.h"
#include "draftbill.h"
#include "expiry.h"
#include "gridcolumns.h"
#include "inspection.h"
#include "operatorrights.h"
#include "expirymarker.h"
#include "gridprint.h"
#include "namedquery.h"
#include "pickerdialog.h"
#include "programpaths.h"
#include "qualitylock.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "seeding.h"
#include "stockdialogs.h"
#include "stockreportpage.h"
#include "stocktaking.h"
#include "stocktakingwindow.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

namespace {

QString today(int days = 0)
{
    return QDate::currentDate().addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
}

// Per-test setup: a fresh test database, settings read from the program's ini file, a prompter
// that checks each message it is told to expect, and a dialog script behind the ModalRunner seam.
// Tests insert handlers into dialogs keyed by dialog name, and those handlers drive each dialog
// the page opens. Members are built in declaration order, so page is constructed only after t,
// global and prompter exist.
struct StockFixture {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope { &dialogs };
    StockReportPage page { t.dm(), global, prompter };

    // Each test starts from two batches: 纱布 5cm A1 with 10 units worth 30, and 口罩 17cm K1 with 100
    // units worth 50. The stock() comparisons below read them back as 10.0/30.0 and 100.0/50.0.
    // Operator 005 is set before seeding.
    StockFixture()
    {
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        Seed::batchWithStock(t, QStringLiteral("纱布"), QStringLiteral("5cm"), QStringLiteral("A1"), 10, 2.5, 3);
        Seed::batchWithStock(t, QStringLiteral("口罩"), QStringLiteral("17cm"), QStringLiteral("K1"), 100, 1, 0.5);
        page.resize(1200, 700);
    }
    // Writes the same expiry into the catalogue row and the stock row of the batch, so both tables
    // agree. Bill lines are left alone, which traceForARecall relies on when the bills keep an
    // older date.
    void setExpiry(const QString &batch, const QString &expiry)
    {
        for (const char *table : { "x_spmcb", "x_jxcb" })
            t.exec(QStringLiteral("update %1 set yxrq='%2' where ph='%3'").arg(QLatin1String(table), expiry, batch));
    }
    // Returns quantity and value of the batch's stock row joined as sl/je, e.g. "10.0/30.0" for A1
    // before any change; the comparisons throughout expect this one-decimal form.
    QString stock(const QString &batch)
    {
        return t.joined(QStringLiteral("select sl, je from x_jxcb where ph='%1'").arg(batch));
    }
    // Reads one column from every row of the report query qtj, in the order the grid shows them;
    // the batch number is the default column.
    QStringList listed(const char *column = "ph")
    {
        QStringList out;
        for (int r = 0; r < t.dm().qtj->rowCount(); ++r)
            out << t.dm().qtj->text(r, QLatin1String(column));
        return out;
    }
    // choose clicks a radio button by object name to set the report's stock filter or sort order;
    // total reads the text of a total label.
    void choose(const char *radio) { page.findChild<QRadioButton *>(QLatin1String(radio))->click(); }
    QString total(const char *label) { return page.findChild<QLabel *>(QLatin1String(label))->text(); }
};

// Builds a BatchKey from the first x_jxcb row with this batch number. Tests take it before selling
// from, counting or deleting the row, which is how a pick that has gone stale is reproduced.
BatchKey keyOf(StockFixture &f, const QString &batch)
{
    SqlStatement st = f.t.dm().statement(QStringLiteral("select * from x_jxcb where ph= :ph"));
    st.bind(QStringLiteral("ph"), batch);
    QSqlQuery &q = st.exec();
    q.next();
    return BatchKey::fromRecord(q.record());
}

} // namespace

// Each slot builds its own StockFixture, and with it its own database, so nothing carries between
// slots; each _data slot supplies the rows for the slot of the same name.
class TestStock : public QObject {
    Q_OBJECT

private slots:
    void reportRowsAndValues();
    void totalsMatchTheList_data();
    void totalsMatchTheList();
    void openingStock();
    void countAndDelete();
    void countIsAtomic();
    void stockMovedSinceThePick();
    void raisingOverAHoldNeedsTheQualityRight_data();
    void raisingOverAHoldNeedsTheQualityRight();
    void stocktakingWindow();
    void enterInCountNameRunsThePicker();
    void expiryParsing_data();
    void expiryParsing();
    void expiryTexts_data();
    void expiryTexts();
    void nearExpiryList();
    void expiredOutboundLineAsks();
    void batchTrace();
    void traceForARecall();
};

void TestStock::reportRowsAndValues()
{
    StockFixture f;
    // The same product in a second batch that differs only in production date, at its own price.
    f.t.exec(QStringLiteral("insert into x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, jhdj) select spmc, xhgg, ph, yxrq, "
                            "pzwj, sccj, '2026-02-01', dw, 4 from x_spmcb where ph='A1'"));
    // The second A1 batch holds 5 units at the catalogue's jhdj of 4, giving the 20 in kcje2
    // below. Totals work out as quantity 115 = 100 + 10 + 5 and value 100 = 50 + 30 + 20; the
    // orphan Z9's 7 units count in neither.
    f.t.exec(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, dw, sl) select spmc, xhgg, ph, yxrq, "
                            "pzwj, sccj, '2026-02-01', dw, 5 from x_jxcb where ph='A1'"));
    // A stock row without its catalogue row is not listed.
    f.t.exec(QStringLiteral("insert into x_jxcb (spmc, xhgg, ph, sl) values ('孤儿', 'x', 'Z9', 7)"));
    QVERIFY(f.page.query());
    // The default order puts 口罩 K1 first, then 纱布 A1, then the new 纱布 batch with the later
    // production date.
    QCOMPARE(f.listed("scrq"), (QStringList { QStringLiteral("2026-01-01"), QStringLiteral("2026-01-01"), QStringLiteral("2026-02-01") }));
    QCOMPARE(f.listed("kcje2"), (QStringList { QStringLiteral("50"), QStringLiteral("30"), QStringLiteral("20") }));
    QCOMPARE(f.total("lblTotalQuantity"), QStringLiteral("115"));
    QCOMPARE(f.total("lblTotalValue"), QStringLiteral("100"));
    // Showing the page runs nothing.
    f.page.closeList();
    f.page.pageShown();
    QVERIFY(!f.t.dm().qtj->isOpen());
}

void TestStock::totalsMatchTheList_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("sort");
    // Twelve rows in all: every stock filter crossed with every sort, so the totals are checked
    // under each ordering and not just the default one.
    for (const char *stock : { "rbAllStock", "rbAboveZero", "rbZeroOrBelow", "rbNearExpiry" }) {
        for (const char *sort : { "rbSortName", "rbSortExpiry", "rbSortBatch" })
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(stock), QLatin1String(sort))))
                << QString::fromLatin1(stock) << QString::fromLatin1(sort);
    }
}

void TestStock::totalsMatchTheList()
{
    QFETCH(QString, stock);
    QFETCH(QString, sort);
    StockFixture f;
    // Two more batches on the book: M1 at −4 and A2 at 0, so the zero-or-below filter has rows to
    // find.
    Seed::batchWithStock(f.t, QStringLiteral("棉签"), QStringLiteral("10支"), QStringLiteral("M1"), -4, 1, 1.5);
    Seed::batchWithStock(f.t, QStringLiteral("纱布"), QStringLiteral("10cm"), QStringLiteral("A2"), 0, 1, 9);
    // A1 expires in 20 days, inside the near-expiry period; M1 expired 3 days ago.
    f.setExpiry(QStringLiteral("A1"), today(20));
    f.setExpiry(QStringLiteral("M1"), today(-3));
    f.choose(qPrintable(stock));
    f.choose(qPrintable(sort));
    QVERIFY(f.page.query());
    // Sums the shown rows. The labels must print exactly these sums as QString::number renders
    // them, whatever the filter and sort.
    double quantity = 0, value = 0;
    for (int r = 0; r < f.t.dm().qtj->rowCount(); ++r) {
        quantity += f.t.dm().qtj->number(r, QStringLiteral("sl"));
        value += f.t.dm().qtj->number(r, QStringLiteral("kcje2"));
    }
    // Expected counts. All stock has 4 rows: K1, A1, M1 and A2. Above zero has K1 and A1. Zero or
    // below has M1 at −4 and A2 at 0. Near expiry has a single row: M1 is past its date but has no
    // stock above zero, like J1 in nearExpiryList.
    const QHash<QString, int> rows { { QStringLiteral("rbAllStock"), 4 }, { QStringLiteral("rbAboveZero"), 2 },
        { QStringLiteral("rbZeroOrBelow"), 2 }, { QStringLiteral("rbNearExpiry"), 1 } };
    QCOMPARE(f.t.dm().qtj->rowCount(), rows.value(stock));
    QCOMPARE(f.total("lblTotalQuantity"), QString::number(quantity));
    QCOMPARE(f.total("lblTotalValue"), QString::number(value));
}

void TestStock::openingStock()
{
    StockFixture f;
    // The price the opening stock is valued at: 120 units later give je 300 = 120 × 2.5.
    f.t.exec(QStringLiteral("update x_spmcb set jhdj=2.5 where ph='A1'"));
    QVERIFY(f.page.query());
    // Row 1 is A1 because the default order lists 口罩 before 纱布.
    f.page.grid()->setCurrentIndex(f.t.dm().qtj->index(1, 0)); // 纱布 A1 (after 口罩)
    QCOMPARE(f.page.currentRecord().value(QStringLiteral("ph")).toString(), QStringLiteral("A1"));
    // Not a number: its message, nothing written, the dialog stays open.
    OpeningStockDialog dialog(f.t.dm(), f.prompter, f.page.currentRecord());
    // Edit8 opens on the batch's current quantity, 10.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("Edit8"))->text(), QStringLiteral("10"));
    dialog.findChild<QLineEdit *>(QStringLiteral("Edit8"))->setText(QStringLiteral("1.2.0"));
    f.prompter.expectWarn(QStringLiteral("'1.2.0' is not a valid floating point value"));
    // save returns false on unparsable text. Stock stays at 10.0/30.0, and the result stays
    // Rejected because the dialog was never accepted.
    QVERIFY(!dialog.save());
    QCOMPARE(f.stock(QStringLiteral("A1")), QStringLiteral("10.0/30.0"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Through the page: the dialog, "保存成功！", the list run again.
    f.dialogs.handlers.insert(QStringLiteral("TFormgxkc"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("Edit8"))->setText(QStringLiteral("120"));
        d.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
    });
    f.prompter.expectInfo(QStringLiteral("保存成功！"));
    f.page.findChild<QPushButton *>(QStringLiteral("btnOpeningStock"))->click();
    // done() holds only when every expected message was shown; report() is printed if it was not.
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.stock(QStringLiteral("A1")), QStringLiteral("120.0/300.0"));
    // The successful save ran the list again, showing K1's 100 and A1's new 120.
    QCOMPARE(f.listed("sl"), (QStringList { QStringLiteral("100"), QStringLiteral("120") }));
    // The batch deleted meanwhile: said, not "保存成功！".
    OpeningStockDialog stale(f.t.dm(), f.prompter, f.page.currentRecord());
    f.t.exec(QStringLiteral("delete from x_jxcb where ph='K1'"));
    f.prompter.expectWarn(QStringLiteral("该批号的库存记录已不存在，请重新查询！"));
    QVERIFY(!stale.save());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestStock::countAndDelete()
{
    StockFixture f;
    const BatchKey key = keyOf(f, QStringLiteral("A1"));
    // Fields in order: the batch key, unit, an empty field, book quantity 10, counted quantity 8,
    // and the note.
    const Stocktaking::Count count { key, QStringLiteral("支"), QString(), QStringLiteral("10"), QStringLiteral("8"),
        QStringLiteral("破损两包") };
    // The stored difference yksl is counted minus book, 8 − 10 = −2, and drq is today's date.
    QVERIFY(Stocktaking::record(f.t.dm(), f.prompter, count));
    QCOMPARE(f.t.joined(QStringLiteral("select kcsl, pdsl, yksl, bz, drq from x_ckpdb")),
        QStringLiteral("10.0/8.0/-2.0/破损两包/") + today());
    // Quantity becomes the counted 8, and value follows at 3 a unit: 8 × 3 = 24.
    QCOMPARE(f.stock(QStringLiteral("A1")), QStringLiteral("8.0/24.0"));
    // Three sold after the count: deleting it gives back only its difference.
    f.t.exec(QStringLiteral("update x_jxcb set sl=sl-3, je=je-9 where ph='A1'"));
    const qint64 iid = f.t.scalar(QStringLiteral("select iid from x_ckpdb")).toLongLong();
    // Removing adds back the negated difference: +2 units and +2 × 3 in value, giving 7/21. It
    // does not restore the 10 the count was taken against, and the x_ckpdb row goes.
    Stocktaking::remove(f.t.dm(), iid);
    QCOMPARE(f.stock(QStringLiteral("A1")), QStringLiteral("7.0/21.0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ckpdb")), QStringLiteral("0"));
    // A count equal to the book leaves the quantity; its deletion touches nothing.
    QVERIFY(Stocktaking::record(f.t.dm(), f.prompter, { key, {}, {}, QStringLiteral("7"), QStringLiteral("7"), {} }));
    f.t.exec(QStringLiteral("update x_jxcb set je=0 where ph='A1'"));
    Stocktaking::remove(f.t.dm(), f.t.scalar(QStringLiteral("select iid from x_ckpdb")).toLongLong());
    QCOMPARE(f.stock(QStringLiteral("A1")), QStringLiteral("7.0/0.0"));
    // Bad input writes nothing.
    f.prompter.expectWarn(QStringLiteral("盘点库存数量不能为空！"));
    QVERIFY(!Stocktaking::record(f.t.dm(), f.prompter, { key, {}, {}, QStringLiteral("7"), QString(), {} }));
    f.prompter.expectWarn(QStringLiteral("'' is not a valid floating point value"));
    QVERIFY(!Stocktaking::record(f.t.dm(), f.prompter, { key, {}, {}, QString(), QStringLiteral("5"), {} }));
    f.prompter.expectWarn(QStringLiteral("药品名称不能为空！"));
    QVERIFY(!Stocktaking::record(f.t.dm(), f.prompter, { BatchKey {}, {}, {}, QStringLiteral("7"), QStringLiteral("5"), {} }));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ckpdb")), QStringLiteral("0"));
    QCOMPARE(f.stock(QStringLiteral("A1")), QStringLiteral("7.0/0.0"));
}

void TestStock::stockMovedSinceThePick()
{
    // A bill saved between picking the batch and saving the count (or the
    // opening stock) is not overwritten: refused, nothing written.
    StockFixture f;
    const BatchKey key = keyOf(f, QStringLiteral("A1"));
    QVERIFY(f.page.query());
    f.page.grid()->setCurrentIndex(f.t.dm().qtj->index(1, 0));
    // The dialog is opened on A1 at 10, before the sale below changes the row.
    OpeningStockDialog opening(f.t.dm(), f.prompter, f.page.currentRecord());
    f.t.exec(QStringLiteral("update x_jxcb set sl=sl-5, je=je-15 where ph='A1'")); // a sale of five meanwhile
    opening.findChild<QLineEdit *>(QStringLiteral("Edit8"))->setText(QStringLiteral("100"));
    f.prompter.expectWarn(QStringLiteral("该批号的库存已变动，请重新选择后再设置期初库存。"));
    // The opening stock refuses because the batch changed after the pick. The count also refuses
    // because its book 10 no longer equals the stock of 5. Nothing is written either way.
    QVERIFY(!opening.save());
    f.prompter.expectWarn(QStringLiteral("该批号的库存已变动，请重新选择后再盘点。"));
    QVERIFY(!Stocktaking::record(f.t.dm(), f.prompter, { key, {}, {}, QStringLiteral("10"), QStringLiteral("12"), {} }));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.stock(QStringLiteral("A1")), QStringLiteral("5.0/15.0"));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ckpdb")), QStringLiteral("0"));
    // Picked again: the difference is counted − the stock at the moment of saving.
    QVERIFY(Stocktaking::record(f.t.dm(), f.prompter, { key, {}, {}, QStringLiteral("5"), QStringLiteral("12"), {} }));
    QCOMPARE(f.t.joined(QStringLiteral("select kcsl, pdsl, yksl from x_ckpdb")), QStringLiteral("5.0/12.0/7.0"));
    // Removed twice (a second window still showing it): taken back once.
    const qint64 iid = f.t.scalar(QStringLiteral("select iid from x_ckpdb")).toLongLong();
    // The first removal returns true and takes back the 7, bringing the quantity from 12 to 5. The
    // second returns false because the row is gone, so the quantity stays at 5.0 rather than
    // dropping to −2.
    QVERIFY(Stocktaking::remove(f.t.dm(), iid));
    QVERIFY(!Stocktaking::remove(f.t.dm(), iid));
    QCOMPARE(f.stock(QStringLiteral("A1")).section(QLatin1Char('/'), 0, 0), QStringLiteral("5.0"));
}

void TestStock::raisingOverAHoldNeedsTheQualityRight_data()
{
    QTest::addColumn<bool>("count"); // a stocktaking count, else the opening stock
    QTest::addColumn<QString>("hold"); // "held" (x_bksl 待验收 4), "rejected" (不合格 4), "locked"
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("refusal"); // empty: done
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("logged"); // the entry's text, when done
    QTest::addColumn<double>("sellable"); // the most a sale may take afterwards

    // The same refusal text serves both the awaiting and the rejected category; both count toward
    // the 4 units held.
    const QString heldRefusal = QStringLiteral("纱布 5cm 批号A1未验收或验收不合格数量4，增加其库存需要“质量管理”权限！");
    const QString lockRefusal = QStringLiteral("纱布 5cm 批号A1已质量锁定（召回），增加其库存需要“质量管理”权限！");
    // Held 4 of 10 leaves 6 sellable. A raise without the right is refused, so stock and the 6
    // stay. With the right, 15 leaves 11. Lowering needs no right: 8 leaves 4, and opening stock
    // of 6 leaves 2. Opening 20 with the right leaves 16. The locked rows' sellable of 0 is never
    // checked; the test looks up the lock instead.
    QTest::newRow("count raises over a hold, no right")
        << true << "held" << false << "15" << heldRefusal << "10.0/30.0" << QString() << 6.0;
    QTest::newRow("count raises over a rejection, no right")
        << true << "rejected" << false << "15" << heldRefusal << "10.0/30.0" << QString() << 6.0;
    QTest::newRow("count raises over a hold, with the right")
        << true << "held" << true << "15" << QString() << "15.0/45.0"
        << QStringLiteral("纱布 5cm 批号A1 账面10 盘点15；未验收或验收不合格数量4，有质量管理权限增加库存") << 11.0;
    QTest::newRow("count lowers a held batch, no right")
        << true << "held" << false << "8" << QString() << "8.0/24.0"
        << QStringLiteral("纱布 5cm 批号A1 账面10 盘点8") << 4.0;
    QTest::newRow("count raises a locked batch, no right")
        << true << "locked" << false << "12" << lockRefusal << "10.0/30.0" << QString() << 0.0;
    QTest::newRow("count raises a locked batch, with the right")
        << true << "locked" << true << "12" << QString() << "12.0/36.0"
        << QStringLiteral("纱布 5cm 批号A1 账面10 盘点12；已质量锁定（召回），有质量管理权限增加库存") << 0.0;
    QTest::newRow("opening stock raises over a hold, no right")
        << false << "held" << false << "20" << heldRefusal << "10.0/30.0" << QString() << 6.0;
    QTest::newRow("opening stock raises over a hold, with the right")
        << false << "held" << true << "20" << QString() << "20.0/60.0"
        << QStringLiteral("纱布 5cm 批号A1 库存10 → 20；未验收或验收不合格数量4，有质量管理权限增加库存") << 16.0;
    QTest::newRow("opening stock lowers a held batch, no right")
        << false << "held" << false << "6" << QString() << "6.0/18.0"
        << QStringLiteral("纱布 5cm 批号A1 库存10 → 6") << 2.0;
    QTest::newRow("opening stock raises a locked batch, no right")
        << false << "locked" << false << "20" << lockRefusal << "10.0/30.0" << QString() << 0.0;
}

void TestStock::raisingOverAHoldNeedsTheQualityRight()
{
    QFETCH(bool, count);
    QFETCH(QString, hold);
    QFETCH(bool, right);
    QFETCH(QString, quantity);
    QFETCH(QString, refusal);
    QFETCH(QString, stock);
    QFETCH(QString, logged);
    QFETCH(double, sellable);
    StockFixture f;
    TDemoDM &dm = f.t.dm();
    // Operator 006 is added and given every right, minus Quality when the row says so, then made
    // current. The has() check confirms the rights took effect before anything else runs.
    QVERIFY(f.t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('李四', '006', 'x', '经手人')")));
    QList<OperatorRights::Right> rights = OperatorRights::all();
    if (!right)
        rights.removeAll(OperatorRights::Right::Quality);
    OperatorRights::set(dm, QStringLiteral("006"), rights);
    dm.setOperator(QStringLiteral("006"), QStringLiteral("李四"));
    QCOMPARE(OperatorRights::has(dm, OperatorRights::Right::Quality), right);
    // Locked: an x_zlsd row in state 锁定 for the batch. Otherwise: an x_bksl line of 4 units that
    // copies the batch's key columns from x_jxcb, under the awaiting or the rejected category.
    if (hold == QStringLiteral("locked")) {
        QVERIFY(f.t.exec(QStringLiteral("insert into x_zlsd(spmc,xhgg,ph,yy,bz,sdr,sdrq,zt)"
                                        " values('纱布','5cm','A1','召回','','张三','2026-12-01','锁定')")));
    } else {
        QVERIFY(f.t.exec(QStringLiteral("insert into x_bksl (djh,mxid,spmc,xhgg,ph,yxrq,pzwj,sccj,scrq,lb,sl)"
                                        " select 'RK1',1,spmc,xhgg,ph,yxrq,pzwj,sccj,scrq,'%1',4 from x_jxcb where ph='A1'")
                             .arg(hold == QStringLiteral("held") ? Inspection::kAwaiting : Inspection::kRejected)));
    }
    // jhdj 3 prices the changed stock: 15 → 45, 12 → 36, 20 → 60, 8 → 24, 6 → 18.
    f.t.exec(QStringLiteral("update x_spmcb set jhdj=3 where ph='A1'"));
    const QString action = count ? OperationLog::kCount : OperationLog::kOpeningStock;
    // Log entries for this action are counted beforehand, so a done call adds exactly one and a
    // refused call adds none.
    const QString entries = QStringLiteral("select count(*) from x_czrz where dz='%1'").arg(action);
    const int before = f.t.scalar(entries).toInt();
    const BatchKey key = keyOf(f, QStringLiteral("A1"));

    if (!refusal.isEmpty())
        f.prompter.expectWarn(refusal);
    // Both paths pass book 10, which matches the row, so only the hold and the right decide the
    // outcome.
    const bool done = count ? Stocktaking::record(dm, f.prompter, { key, {}, {}, QStringLiteral("10"), quantity, {} })
                            : Stocktaking::setOpeningStock(dm, f.prompter, key, QStringLiteral("10"), quantity);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(done, refusal.isEmpty());
    QCOMPARE(f.stock(QStringLiteral("A1")), stock);
    // Only a completed count leaves an x_ckpdb row; opening stock never writes one.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ckpdb")).toInt(), count && done ? 1 : 0);
    QCOMPARE(f.t.scalar(entries).toInt(), before + (done ? 1 : 0));
    if (done)
        QCOMPARE(f.t.scalar(QStringLiteral("select nr from x_czrz where dz='%1' order by xh desc").arg(action)), logged);
    // A sale takes no more than the stock less what is held; a locked batch
    // is refused outright elsewhere, what inspections hold does not apply to it.
    if (hold != QStringLiteral("locked")) {
        // A sale of exactly the sellable amount passes, and one unit more is refused.
        QVERIFY(Inspection::saleRefusal(dm, key, QStringLiteral("CK1"), sellable).isEmpty());
        QVERIFY(!Inspection::saleRefusal(dm, key, QStringLiteral("CK1"), sellable + 1).isEmpty());
    } else {
        // For a locked batch, the lock itself is checked, looked up by name, spec and batch.
        QVERIFY(QualityLock::lockOf(dm, { key.spmc, key.xhgg, key.ph }).has_value());
    }
}

void TestStock::countIsAtomic()
{
    StockFixture f;
    // The key is taken while A1 still exists, then the row is deleted, so record works from a key
    // whose stock row is gone.
    BatchKey key = keyOf(f, QStringLiteral("A1"));
    f.t.exec(QStringLiteral("delete from x_jxcb where ph='A1'"));
    f.prompter.expectWarn(QStringLiteral("该批号的库存记录已不存在，盘点记录没有保存！"));
    QVERIFY(!Stocktaking::record(f.t.dm(), f.prompter, { key, {}, {}, QStringLiteral("10"), QStringLiteral("8"), {} }));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ckpdb")), QStringLiteral("0"));
    // A failing stock update rolls the record back.
    key = keyOf(f, QStringLiteral("K1"));
    // failOn makes updates of x_jxcb fail with the given text. The assertions below show the
    // count's x_ckpdb row is not kept and K1 stays at 100/50.
    QVERIFY(f.t.failOn(QStringLiteral("x_jxcb"), QStringLiteral("update"), QStringLiteral("disk I/O error")));
    f.prompter.expectWarn(QString());
    QVERIFY(!Stocktaking::record(f.t.dm(), f.prompter, { key, {}, {}, QStringLiteral("100"), QStringLiteral("90"), {} }));
    // The last message shown carries the database's own error text.
    QVERIFY(f.prompter.shown().last().contains(QStringLiteral("disk I/O error")));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ckpdb")), QStringLiteral("0"));
    QCOMPARE(f.stock(QStringLiteral("K1")), QStringLiteral("100.0/50.0"));
}

void TestStock::stocktakingWindow()
{
    StockFixture f;
    // A count entered as a user would: the window, the dialog, ">>>", the picker, the count, "保存".
    f.dialogs.handlers.insert(QStringLiteral("StockPicker"), [](QDialog &d) {
        auto &picker = static_cast<PickerDialog &>(d);
        picker.grid()->setCurrentIndex(picker.grid()->model()->index(0, 0));
        picker.confirm();
    });
    f.dialogs.handlers.insert(QStringLiteral("TFormxzpd"), [&f](QDialog &d) {
        auto *name = d.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        name->setText(QStringLiteral("5c"));
        // Picking fills the book quantity 10 and the batch A1 from the chosen stock row.
        static_cast<CountDialog &>(d).pickBatch();
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("Edit10"))->text(), QStringLiteral("10"));
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("Edit5"))->text(), QStringLiteral("A1"));
        // Typing over the name forgets the pick.
        QTest::keyClick(name, Qt::Key_Backspace);
        QVERIFY(d.findChild<QLineEdit *>(QStringLiteral("Edit5"))->text().isEmpty());
        static_cast<CountDialog &>(d).pickBatch();
        // The saved difference below is −2 = 8 − 10, which shows only the 8 reached the count.
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("Edit11")), QStringLiteral("8a"));
        f.prompter.expectInfo(QStringLiteral("新增成功！"));
        // A successful save reports success and clears the name and book fields, ready for the
        // next count.
        QVERIFY(static_cast<CountDialog &>(d).save());
        QVERIFY(name->text().isEmpty());
        QVERIFY(d.findChild<QLineEdit *>(QStringLiteral("Edit10"))->text().isEmpty());
    });
    f.dialogs.handlers.insert(QStringLiteral("TFormckpd"), [&f](QDialog &d) {
        auto &window = static_cast<StocktakingWindow &>(d);
        // The date field Edit2 opens on today.
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text(), today());
        window.addCounts();
        QCOMPARE(f.t.dm().qpd->rowCount(), 1);
        QCOMPARE(f.t.dm().qpd->text(0, QStringLiteral("yksl")), QStringLiteral("-2"));
        if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
            d.resize(1100, 500);
            d.grab().save(QDir(shots).filePath(QStringLiteral("stocktaking.png")));
        }
        // Answering no to the delete question leaves the count in the list.
        f.prompter.expectAsk(QStringLiteral("您确定删除此条盘点记录吗？"), false);
        window.deleteCount();
        QCOMPARE(f.t.dm().qpd->rowCount(), 1);
    });
    QVERIFY(f.page.query());
    f.page.findChild<QPushButton *>(QStringLiteral("btnStocktaking"))->click();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // The window's list went with it; the report shows the count at once.
    QVERIFY(!f.t.dm().qpd->isOpen());
    QCOMPARE(f.listed("sl"), (QStringList { QStringLiteral("100"), QStringLiteral("8") }));
    QCOMPARE(f.stock(QStringLiteral("A1")), QStringLiteral("8.0/24.0"));
}

void TestStock::enterInCountNameRunsThePicker()
{
    StockFixture f;
    QStringList listed;
    f.dialogs.handlers.insert(QStringLiteral("StockPicker"), [&listed, &f](QDialog &d) {
        for (int r = 0; r < f.t.dm().qdcsp->rowCount(); ++r)
            listed << f.t.dm().qdcsp->text(r, QStringLiteral("ph"));
        auto &picker = static_cast<PickerDialog &>(d);
        picker.grid()->setCurrentIndex(picker.grid()->model()->index(0, 0));
        picker.confirm();
    });
    CountDialog dialog(f.t.dm(), f.prompter, {});
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    // The label names the field and says what it finds by.
    QLabel *label = nullptr;
    // Finds the label whose buddy is the name field, so the check is on that field's own label.
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (l->buddy() == name)
            label = l;
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("商品名称"));
    // kz are the initials of 口罩. Return runs the picker, whose list qdcsp holds K1 alone; picking
    // fills batch K1 and book 100.
    QTest::keyClicks(name, QStringLiteral("kz"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(listed, QStringList { QStringLiteral("K1") }); // 口罩 by its initials
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("Edit5"))->text(), QStringLiteral("K1"));
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("Edit10"))->text(), QStringLiteral("100"));
    // Enter found; it saved nothing.
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_ckpdb")), QStringLiteral("0"));
}

void TestStock::expiryParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // Dates are built relative to today, so the boundaries hold on any day. With a period of 180,
    // today and day 180 are Soon and day 181 is Fine.
    const QDate t = QDate::currentDate();
    const auto s = [](Expiry::State st) { return static_cast<int>(st); };
    QTest::newRow("passed") << t.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) << s(Expiry::State::Expired);
    QTest::newRow("today") << t.toString(QStringLiteral("yyyy-MM-dd")) << s(Expiry::State::Soon);
    QTest::newRow("inside, compact") << t.addDays(100).toString(QStringLiteral("yyyyMMdd")) << s(Expiry::State::Soon);
    QTest::newRow("last day, dots") << t.addDays(180).toString(QStringLiteral("yyyy.MM.dd")) << s(Expiry::State::Soon);
    QTest::newRow("outside, slashes") << t.addDays(181).toString(QStringLiteral("yyyy/M/d")) << s(Expiry::State::Fine);
    QTest::newRow("short month") << QStringLiteral("2020-1-5") << s(Expiry::State::Expired);
    QTest::newRow("no such day") << QStringLiteral("2020-02-30") << s(Expiry::State::Unknown);
    QTest::newRow("words") << QStringLiteral("长期有效") << s(Expiry::State::Unknown);
    // A month alone reads as that month's last day, 2020-05-31, which is past.
    QTest::newRow("month only") << QStringLiteral("2020-05") << s(Expiry::State::Expired);
    // This month's end lies between today and 180 days ahead, so the label form is Soon.
    QTest::newRow("this month, as a label") << t.toString(QStringLiteral("yyyy年M月")) << s(Expiry::State::Soon);
    QTest::newRow("mixed separators") << QStringLiteral("2020-05/01") << s(Expiry::State::Unknown);
    QTest::newRow("empty") << QString() << s(Expiry::State::Unknown);
}

void TestStock::expiryParsing()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QCOMPARE(static_cast<int>(Expiry::of(text, QDate::currentDate(), 180)), state);
    // The database reads it the same way.
    TestDatabase t;
    // The same text goes through the database's expiry_date. Where parse finds no date, the NULL
    // is coalesced to the text NULL, so one comparison covers both cases.
    const QString sql = t.scalar(QStringLiteral("select coalesce(expiry_date('%1'), 'NULL')").arg(text));
    const std::optional<QDate> date = Expiry::parse(text);
    QCOMPARE(sql, date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("NULL"));
}

void TestStock::expiryTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date"); // as read; empty: no date
    QTest::newRow("iso") << "2027-03-09" << "2027-03-09";
    QTest::newRow("short parts") << "2027-3-9" << "2027-03-09";
    QTest::newRow("dots") << "2027.03.09" << "2027-03-09";
    QTest::newRow("slashes") << "2027/3/9" << "2027-03-09";
    QTest::newRow("compact") << "20270309" << "2027-03-09";
    QTest::newRow("chinese day") << "2027年3月1日" << "2027-03-01";
    QTest::newRow("chinese day, two digits") << "2027年03月09日" << "2027-03-09";
    // A month alone reads as its last day, with month lengths and leap years applied: 2027-04 →
    // 30, 2027年2月 → 28, 202802 → 2028-02-29.
    QTest::newRow("month, dash") << "2027-03" << "2027-03-31";
    QTest::newRow("month, one digit") << "2027-3" << "2027-03-31";
    QTest::newRow("month, dot") << "2027.03" << "2027-03-31";
    QTest::newRow("month, slash") << "2027/03" << "2027-03-31";
    QTest::newRow("month, compact") << "202703" << "2027-03-31";
    QTest::newRow("month, chinese") << "2027年3月" << "2027-03-31";
    QTest::newRow("april has 30 days") << "2027-04" << "2027-04-30";
    QTest::newRow("february") << "2027年2月" << "2027-02-28";
    QTest::newRow("february, leap year") << "202802" << "2028-02-29";
    QTest::newRow("december") << "2027.12" << "2027-12-31";
    // ASCII and full-width spaces around the text, and spaces inside the Chinese form, are
    // dropped. Digits must be ASCII: the full-width row reads as no date.
    QTest::newRow("spaces around") << "  2027-03 " << "2027-03-31";
    QTest::newRow("full-width space around") << "\u30002027年3月\u3000" << "2027-03-31";
    QTest::newRow("spaces inside chinese") << "2027 年 3 月" << "2027-03-31";
    QTest::newRow("month 13") << "2027-13" << "";
    QTest::newRow("month 0") << "202700" << "";
    QTest::newRow("no such day") << "2027年2月30日" << "";
    QTest::newRow("two-digit year") << "27-03" << "";
    QTest::newRow("five digits") << "20273" << "";
    QTest::newRow("words") << "长期有效" << "";
    QTest::newRow("year only") << "2027" << "";
    QTest::newRow("mixed separators") << "2027-03/09" << "";
    QTest::newRow("full-width digits") << "２０２７-03" << "";
}

void TestStock::expiryTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, date);
    const std::optional<QDate> read = Expiry::parse(text);
    QCOMPARE(read ? read->toString(QStringLiteral("yyyy-MM-dd")) : QString(), date);
    // The database reads every form the same way, and counts the days to it.
    TestDatabase t;
    QVERIFY(t.ok());
    // expiry_days counts from 2027-03-01. For example, 2027-03 → 2027-03-31 gives 30, 2027年3月1日
    // gives 0, and 2027.12 gives 305. The text is bound under two names, one per placeholder.
    SqlStatement st = t.dm().statement(QStringLiteral("select expiry_date(:t), expiry_days(:t2, :today)"));
    st.bind(QStringLiteral("t"), text).bind(QStringLiteral("t2"), text).bind(QStringLiteral("today"), QStringLiteral("2027-03-01"));
    QSqlQuery &q = st.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), date);
    // The day count is NULL exactly when no date can be read.
    QCOMPARE(q.value(1).isNull(), date.isEmpty());
    if (read)
        QCOMPARE(q.value(1).toLongLong(), QDate(2027, 3, 1).daysTo(*read));
}

void TestStock::nearExpiryList()
{
    StockFixture f;
    // Stock: M1 5, J1 0, D1 3. With A1's 10 and K1's 100, these make up the batches the list is
    // checked against.
    Seed::batchWithStock(f.t, QStringLiteral("棉签"), QStringLiteral("10支"), QStringLiteral("M1"), 5, 1, 1);
    Seed::batchWithStock(f.t, QStringLiteral("胶带"), QStringLiteral("1卷"), QStringLiteral("J1"), 0, 1, 1);
    Seed::batchWithStock(f.t, QStringLiteral("导尿包"), QStringLiteral("1套"), QStringLiteral("D1"), 3, 1, 1);
    // A1 is 30 days ahead, written in the compact form the list must also read.
    f.setExpiry(QStringLiteral("A1"), QDate::currentDate().addDays(30).toString(QStringLiteral("yyyyMMdd")));
    f.setExpiry(QStringLiteral("M1"), today(-10));   // expired, still in stock: first
    f.setExpiry(QStringLiteral("J1"), today(5));     // no stock
    f.setExpiry(QStringLiteral("K1"), today(400));   // outside the period
    f.setExpiry(QStringLiteral("D1"), QStringLiteral("见包装")); // no date
    Seed::batchWithStock(f.t, QStringLiteral("输液器"), QStringLiteral("1套"), QStringLiteral("S1"), 2, 1, 1);
    Seed::batchWithStock(f.t, QStringLiteral("手套"), QStringLiteral("M"), QStringLiteral("G1"), 4, 1, 1);
    // A label's month: read as that month's end, so the batch shows three months ahead.
    const QDate inThreeMonths = QDate::currentDate().addMonths(3);
    f.setExpiry(QStringLiteral("S1"), inThreeMonths.toString(QStringLiteral("yyyy-MM")));
    f.setExpiry(QStringLiteral("G1"), QString()); // no expiry at all: nothing to warn of
    f.choose("rbNearExpiry");
    QVERIFY(f.page.query());
    // What cannot be read comes first, then the soonest.
    QCOMPARE(f.listed(), (QStringList { QStringLiteral("D1"), QStringLiteral("M1"), QStringLiteral("A1"), QStringLiteral("S1") }));
    const int monthEnd = QDate::currentDate().daysTo(QDate(inThreeMonths.year(), inThreeMonths.month(), inThreeMonths.daysInMonth()));
    QCOMPARE(f.listed("sysd"), (QStringList { QStringLiteral("有效期无法识别"), QStringLiteral("-10"), QStringLiteral("30"),
                                   QString::number(monthEnd) }));
    QCOMPARE(gridTitle(f.page.grid(), f.t.dm().qtj->record().indexOf(QStringLiteral("sysd"))),
        QStringLiteral("剩余天数"));
    // The quantity total covers only the listed rows: 3 + 5 + 10 + 2 = 20.
    QCOMPARE(f.total("lblTotalQuantity"), QStringLiteral("20"));
    // A longer period from the settings takes the batch of 400 days in.
    f.global.strjxqts = QStringLiteral("500");
    QVERIFY(f.page.query());
    QCOMPARE(f.listed(), (QStringList { QStringLiteral("D1"), QStringLiteral("M1"), QStringLiteral("A1"), QStringLiteral("S1"),
                             QStringLiteral("K1") }));
    f.global.strjxqts = QStringLiteral("180");
    QVERIFY(f.page.query());
    f.page.show();
    {
        // Here the unreadable one has a colour of its own.
        const QImage near = f.page.grid()->viewport()->grab().toImage();
        const QRect cell = f.page.grid()->visualRect(f.t.dm().qtj->index(0, f.t.dm().qtj->record().indexOf(QStringLiteral("spmc"))));
        QCOMPARE(near.pixelColor(cell.right() - 2, cell.center().y()), ExpiryMarker::unreadableColour());
        if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty())
            f.page.grab().save(QDir(shots).filePath(QStringLiteral("near-expiry.png")));
    }
    // A setting that is not a number gives a period of 180.
    f.global.strjxqts = QStringLiteral("abc");
    QCOMPARE(f.global.nearExpiryDays(), 180);
    // The grid colours the rows: red past the date, amber near it, none otherwise.
    f.choose("rbAllStock");
    QVERIFY(f.page.query());
    f.page.show();
    QVERIFY(qobject_cast<ExpiryMarker *>(f.page.grid()->itemDelegate()));
    const QImage shown = f.page.grid()->viewport()->grab().toImage();
    // Samples the same spot in the given batch's row. It returns an invalid QColor when the batch
    // is not listed, which the isValid check rejects.
    auto colourOf = [&](const QString &batch) {
        for (int r = 0; r < f.t.dm().qtj->rowCount(); ++r) {
            if (f.t.dm().qtj->text(r, QStringLiteral("ph")) == batch) {
                const QRect cell = f.page.grid()->visualRect(f.t.dm().qtj->index(r, f.t.dm().qtj->record().indexOf(QStringLiteral("spmc"))));
                return shown.pixelColor(cell.right() - 2, cell.center().y());
            }
        }
        return QColor();
    };
    QCOMPARE(colourOf(QStringLiteral("M1")), ExpiryMarker::expiredColour());
    QCOMPARE(colourOf(QStringLiteral("A1")), ExpiryMarker::soonColour());
    QCOMPARE(colourOf(QStringLiteral("S1")), ExpiryMarker::soonColour());
    // D1's unreadable date and G1's empty one get none of the three colours here.
    for (const char *other : { "D1", "G1" }) {
        const QColor c = colourOf(QLatin1String(other));
        QVERIFY(c.isValid() && c != ExpiryMarker::expiredColour() && c != ExpiryMarker::soonColour()
            && c != ExpiryMarker::unreadableColour());
    }
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty())
        f.page.grab().save(QDir(shots).filePath(QStringLiteral("stock-report.png")));
}

void TestStock::expiredOutboundLineAsks()
{
    StockFixture f;
    DraftBill draft(f.t.dm(), f.global, f.prompter);
    BillHeader h;
    h.date = today();
    h.billNumber = QStringLiteral("20261213000001");
    h.party = QStringLiteral("康健大药房");
    h.handler = QStringLiteral("张三");
    LineFields line;
    line.name = QStringLiteral("纱布");
    line.spec = QStringLiteral("5cm");
    line.unit = QStringLiteral("支");
    line.price = QStringLiteral("2");
    line.quantity = QStringLiteral("1");
    line.batch = QStringLiteral("A1");
    // The line's expiry was yesterday.
    line.expiryDate = today(-1);
    f.global.str_kc = QStringLiteral("N");
    // Asked with No as the default. Answered no, confirmLine returns false and no line reaches
    // x_djmxlsb.
    f.prompter.expectAsk(QStringLiteral("该批号已过有效期，确认要出库吗？"), false, Prompter::DefaultButton::No);
    QVERIFY(!draft.confirmLine(h, line));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));
    // Answered yes, the line is written.
    f.prompter.expectAsk(QStringLiteral("该批号已过有效期，确认要出库吗？"), true, Prompter::DefaultButton::No);
    QVERIFY(draft.confirmLine(h, line));
    // Goods coming in are asked about too.
    h.outbound = false;
    f.prompter.expectAsk(QStringLiteral("该批号已过有效期，确认要入库吗？"), true, Prompter::DefaultButton::No);
    QVERIFY(draft.confirmLine(h, line));
    // An expiry that reads as no date is not.
    h.outbound = true;
    // 长期 reads as no date, so no question is queued and the line goes through: three lines in all.
    line.expiryDate = QStringLiteral("长期");
    QVERIFY(draft.confirmLine(h, line));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("3"));
}

void TestStock::batchTrace()
{
    StockFixture f;
    // The false bill is inbound, shown as 入库单: 100 units of 纱布 at 2 from a supplier. The true
    // bills are outbound: 30 纱布 and 5 口罩 to one customer, 20 to a second, 7 to a third.
    Seed::savedBill(f.t, QStringLiteral("20261101000001"), QStringLiteral("2026-11-01"), QStringLiteral("洪达器械"),
        QStringLiteral("hdqx"), false, { { "纱布", "5cm", 100, 2 } });
    Seed::savedBill(f.t, QStringLiteral("20261105000001"), QStringLiteral("2026-11-05"), QStringLiteral("康健大药房"),
        QStringLiteral("kjdyf"), true, { { "纱布", "5cm", 30, 3 }, { "口罩", "17cm", 5, 1 } });
    Seed::savedBill(f.t, QStringLiteral("20261110000001"), QStringLiteral("2026-11-10"), QStringLiteral("仁和诊所"),
        QStringLiteral("rhzs"), true, { { "纱布", "5cm", 20, 3 } });
    Seed::savedBill(f.t, QStringLiteral("20261111000001"), QStringLiteral("2026-11-11"), QStringLiteral("大康药店"),
        QStringLiteral("dkyd"), true, { { "纱布", "5cm", 7, 3 } });
    // The seeded 纱布 lines carry batch B-5cm; renaming them to A1 ties them to the stock row being
    // traced.
    f.t.exec(QStringLiteral("update x_djmxb set ph='A1' where ph='B-5cm'"));
    f.t.exec(QStringLiteral("update x_djmxb set khdh='0571-1', khdz='文三路1号' where khmc='康健大药房'"));
    // Another batch of the same product is not in the trace.
    f.t.exec(QStringLiteral("update x_djmxb set ph='A9' where djh='20261110000001'"));
    QVERIFY(f.page.query());
    f.page.grid()->setCurrentIndex(f.t.dm().qtj->index(1, 0));
    QCOMPARE(f.page.currentRecord().value(QStringLiteral("ph")).toString(), QStringLiteral("A1"));
    f.dialogs.handlers.insert(QStringLiteral("BatchTrace"), [&f](QDialog &d) {
        NamedQuery &q = *f.t.dm().qphzs;
        QStringList seen;
        for (int r = 0; r < q.rowCount(); ++r)
            seen << q.text(r, QStringLiteral("djlx")) + q.text(r, QStringLiteral("khmc")) + q.text(r, QStringLiteral("sl"));
        QCOMPARE(seen, (QStringList { QStringLiteral("入库单洪达器械100"), QStringLiteral("出库单康健大药房30"),
                           QStringLiteral("出库单大康药店7") }));
        // In is 100; out is 30 + 7 = 37, sold to 2 customers. The 口罩 line of the same bill is not
        // counted.
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblIn"))->text(), QStringLiteral("100"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblOut"))->text(), QStringLiteral("37"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblCustomers"))->text(), QStringLiteral("2"));
        // On paper: the batch, every line with the customer's telephone and address, the totals.
        QTextDocument doc;
        GridPrint::fill(doc, d.findChild<QTableView *>(QStringLiteral("DBGrid1")), QStringLiteral("批号追溯"), QStringLiteral("A1"),
            QStringLiteral("入库数量 100"));
        const QString text = doc.toPlainText();
        QVERIFY2(text.contains(QStringLiteral("文三路1号")) && text.contains(QStringLiteral("0571-1")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("大康药店")) && !text.contains(QStringLiteral("仁和诊所")));
        if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty())
            d.grab().save(QDir(shots).filePath(QStringLiteral("batch-trace.png")));
    });
    f.page.findChild<QPushButton *>(QStringLiteral("btnTrace"))->click();
    // Only the trace dialog opened, and its query qphzs is closed again afterwards.
    QCOMPARE(f.dialogs.seen, QStringList { QStringLiteral("BatchTrace") });
    QVERIFY(!f.t.dm().qphzs->isOpen());
}

void TestStock::traceForARecall()
{
    StockFixture f;
    // Bought as A1; sold once with the production date typed otherwise; and
    // another product that happens to use the batch number A1 too.
    Seed::savedBill(f.t, QStringLiteral("20261101000001"), QStringLiteral("2026-11-01"), QStringLiteral("洪达器械"),
        QStringLiteral("hdqx"), false, { { "纱布", "5cm", 100, 2 } });
    Seed::savedBill(f.t, QStringLiteral("20261105000001"), QStringLiteral("2026-11-05"), QStringLiteral("康健大药房"),
        QStringLiteral("kjdyf"), true, { { "纱布", "5cm", 30, 3 } });
    Seed::savedBill(f.t, QStringLiteral("20261106000001"), QStringLiteral("2026-11-06"), QStringLiteral("仁和诊所"),
        QStringLiteral("rhzs"), true, { { "口罩", "17cm", 5, 1 } });
    // Every bill line gets batch A1, the 口罩 line included.
    f.t.exec(QStringLiteral("update x_djmxb set ph='A1'"));
    // The sale's production date is stored as 2026-1-1, a different text for the same day.
    f.t.exec(QStringLiteral("update x_djmxb set scrq='2026-1-1' where djh='20261105000001'"));
    // The expiry on the label was read wrong and is corrected in the catalogue and stock.
    f.setExpiry(QStringLiteral("A1"), QStringLiteral("2029-01-31"));

    QStringList seen;
    QString caption;
    // Each run records, for every row, the bill number, production date and expiry, plus the
    // dialog's caption.
    f.dialogs.handlers.insert(QStringLiteral("BatchTrace"), [&](QDialog &d) {
        NamedQuery &q = *f.t.dm().qphzs;
        seen.clear();
        for (int r = 0; r < q.rowCount(); ++r)
            seen << q.text(r, QStringLiteral("djh")) + QLatin1Char('/') + q.text(r, QStringLiteral("scrq")) + QLatin1Char('/')
                    + q.text(r, QStringLiteral("yxrq"));
        caption = d.findChild<QLabel *>(QStringLiteral("lblBatch"))->text();
        // The key columns that may differ are in the grid.
        const QStringList titles = gridTitles(d.findChild<QTableView *>(QStringLiteral("DBGrid1")));
        for (const char *title : { "生产日期", "有效期", "批准文号", "生产厂家" })
            QVERIFY2(titles.contains(QString::fromUtf8(title)), qPrintable(titles.join(QLatin1Char(','))));
        if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
            d.resize(1300, 500);
            d.grab().save(QDir(shots).filePath(QStringLiteral("batch-trace.png")));
        }
    });
    // Expected: both 纱布 lines, whatever their scrq text and despite their expiry differing from
    // the stock row's 2029-01-31, and never the 口罩 line. The trace matches on name, spec and
    // batch.
    const QStringList gauze { QStringLiteral("20261101000001/2026-01-01/2028-12-31"),
        QStringLiteral("20261105000001/2026-1-1/2028-12-31") };
    // From the stock row of the corrected batch: every line of 纱布 5cm A1, none of the other product.
    QVERIFY(f.page.query());
    // Selects the A1 stock row, whose expiry now reads 2029-01-31.
    for (int r = 0; r < f.t.dm().qtj->rowCount(); ++r) {
        if (f.t.dm().qtj->text(r, QStringLiteral("ph")) == QStringLiteral("A1"))
            f.page.grid()->setCurrentIndex(f.t.dm().qtj->index(r, 0));
    }
    QCOMPARE(f.page.currentRecord().value(QStringLiteral("yxrq")).toString(), QStringLiteral("2029-01-31"));
    f.page.findChild<QPushButton *>(QStringLiteral("btnTrace"))->click();
    QCOMPARE(seen, gauze);

    // The batch leaves the catalogue; a recall names its number (and the product's name).
    f.t.exec(QStringLiteral("delete from x_spmcb where ph='A1'"));
    f.t.exec(QStringLiteral("delete from x_jxcb where ph='A1'"));
    f.page.closeList();
    QTest::keyClicks(f.page.findChild<QLineEdit *>(QStringLiteral("Edit3")), QStringLiteral("A1"));
    // setText sends no key events, the way text committed by an input method arrives.
    f.page.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("纱")); // typed through an input method
    f.page.findChild<QPushButton *>(QStringLiteral("btnTrace"))->click();
    QCOMPARE(seen, gauze);
    QVERIFY2(caption.contains(QStringLiteral("A1")) && caption.contains(QStringLiteral("纱")), qPrintable(caption));
    // The number alone: every product that carries it.
    f.page.findChild<QLineEdit *>(QStringLiteral("Edit1"))->clear();
    // With the name empty, every product carrying A1 is traced, adding the 口罩 line.
    f.page.findChild<QPushButton *>(QStringLiteral("btnTrace"))->click();
    QCOMPARE(seen, gauze + QStringList { QStringLiteral("20261106000001/2026-01-01/2028-12-31") });
    // Three trace runs, each through the scripted dialog.
    QCOMPARE(f.dialogs.runs(), 3);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

QTEST_MAIN(TestStock)
#include "test_stock.moc"
