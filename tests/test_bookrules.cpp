// Orders of ordinary actions one person can take on one computer (and the same
// on a server), and the books' rules after each: stock = opening + movements +
// counts per batch, paid = the sum of receipts per bill, numbers given once.
#include "bookings.h"
#include "catalogue.h"
#include "clearing.h"
#include "draftbill.h"
#include "errors.h"
#include "faultfixture.h"
#include "numbering.h"
#include "pickerqueries.h"
#include "programpaths.h"
#include "savedbills.h"
#include "scriptedprompter.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "textconv.h"
#include "tglobal.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

const QString kToday = TextConv::dateText(QDate::currentDate());

struct Books {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    Fault::YesPrompter yes; // the other pages' questions
    ScriptedPrompter prompter; // what the entry page says
    SavedBills page { t.dm(), global, prompter };

    Books()
    {
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        global.str_kc = QStringLiteral("N");
        Fault::seed(t.dm());
    }
    // A new outbound bill of today: `quantity` of batch `b` at 1, `paid` its deposit. Its number.
    QString sell(const Fault::Batch &b, double quantity, const QString &paid)
    {
        DraftBill draft(t.dm(), global, yes);
        draft.clear();
        BillHeader h;
        h.date = kToday;
        h.billNumber = draft.nextBillNumberText();
        h.party = QStringLiteral("客户甲");
        h.handler = QStringLiteral("张三");
        h.paid = paid;
        LineFields line = Fault::lineOf(b);
        line.price = QStringLiteral("1");
        line.quantity = TextConv::shortestText(quantity);
        line.amount = line.quantity;
        SavedBills bills(t.dm(), global, yes);
        if (!draft.confirmLine(h, line) || !bills.save(h))
            return {};
        draft.clear();
        return bills.savedNumber();
    }
    // The header as the entry page shows a re-opened bill, paid from its first receipt.
    BillHeader shown()
    {
        QSqlQuery q(t.dm().db());
        q.exec(QStringLiteral("select * from x_djmxlsb order by iid"));
        q.next();
        BillHeader h = BillHeader::fromLine(q.record());
        const QString first = t.scalar(
            QStringLiteral("select hkje from x_hkb where qkdh = '%1' order by zddh").arg(h.billNumber));
        h.paid = first.isEmpty() ? QStringLiteral("0") : TextConv::shortestText(first.toDouble());
        return h;
    }
    QStringList broken()
    {
        QSqlDatabase db = t.dm().db();
        return Fault::brokenRules(db);
    }
    QString dump()
    {
        QStringList out;
        for (const char *table : { "x_djmxb", "x_djmxlsb", "x_djhzb", "x_jxcb", "x_spmcb", "x_hkb" }) {
            QSqlQuery q(t.dm().db());
            q.exec(QStringLiteral("select * from %1").arg(QLatin1String(table)));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        }
        out.sort();
        return out.join(QLatin1Char('\n'));
    }
};

// The message of a QuvoError `action` throws; empty when it throws none.
template<typename Action>
QString refusal(Action action)
{
    try {
        action();
    } catch (const QuvoError &e) {
        return e.message();
    }
    return QString();
}

const Fault::Batch &m1()
{
    return Fault::movedBatches().first();
}

} // namespace

class TestBookRules : public QObject {
    Q_OBJECT

private slots:
    void moneyChangedSinceReopened_data();
    void moneyChangedSinceReopened();
    void clearedNumberNotGivenAgain();
    void batchWithBillsKeepsItsKey();
    void batchWithStockNotDeleted();
    void reversalWithoutStockRowRefuses();
};

void TestBookRules::moneyChangedSinceReopened_data()
{
    // What changed meanwhile: a receipt booked on "单据汇总" ("book"), the
    // deposit removed there ("remove"), removed and booked again for the same
    // amount ("replace"), or its note changed by another program ("note").
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("deleting"); // then the re-opened bill deleted, or saved corrected
    QTest::addColumn<QString>("paidAfter"); // what the bill holds once re-opened again and saved
    for (const bool deleting : { false, true }) {
        const char *then = deleting ? "deleted" : "saved";
        QTest::addRow("booked, then %s", then) << "book" << deleting << "5.0/2";
        QTest::addRow("receipt removed, then %s", then) << "remove" << deleting << "0.0/0";
        QTest::addRow("receipt replaced by the same amount, then %s", then) << "replace" << deleting << "2.0/1";
        QTest::addRow("receipt's note changed elsewhere, then %s", then) << "note" << deleting << "2.0/1";
    }
}

void TestBookRules::moneyChangedSinceReopened()
{
    QFETCH(QString, change);
    QFETCH(bool, deleting);
    QFETCH(QString, paidAfter);
    Books b;
    const QString x = b.sell(m1(), 3, QStringLiteral("2"));
    QVERIFY(!x.isEmpty());
    b.page.copyToDraft(x);
    BillHeader h = b.shown();
    // Meanwhile, on the summary page of the same computer:
    Bookings other(b.t.dm(), b.yes);
    const auto book = [&](const QString &amount) {
        Bookings::Entry e { Bookings::Direction::Receipt, x, QStringLiteral("客户甲"), QString(),
            Numbering::nextReceiptNumber(b.t.dm()), QString(), amount, QStringLiteral("货款"), kToday };
        return other.book(e);
    };
    if (change == QLatin1String("book"))
        QVERIFY(book(QStringLiteral("3")));
    if (change == QLatin1String("remove") || change == QLatin1String("replace"))
        QVERIFY(other.remove(b.t.scalar(QStringLiteral("select zddh from x_hkb"))));
    if (change == QLatin1String("replace"))
        QVERIFY(book(QStringLiteral("2")));
    if (change == QLatin1String("note"))
        QVERIFY(b.t.execElsewhere(QStringLiteral("update x_hkb set bz='另一台电脑改的说明'")));
    const QString before = b.dump();
    const QString refused = QStringLiteral("单据号%1的收付款已变动，本次操作没有执行。请重新调出该单据后再修改。").arg(x);
    if (deleting) {
        b.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true).expectWarn(refused);
        QVERIFY(!b.page.deleteBill(true));
    } else {
        b.prompter.expectAsk(QStringLiteral("您选择的是出库单，确认要保存吗？"), true).expectWarn(refused);
        QVERIFY(!b.page.save(h));
    }
    QVERIFY2(b.prompter.done(), qPrintable(b.prompter.report()));
    QCOMPARE(b.dump(), before);
    QStringList broken = b.broken();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
    // Re-opened again, the corrected bill saves with the money as it now stands.
    b.page.copyToDraft(x);
    h = b.shown();
    b.prompter.expectAsk(h.paid == QLatin1String("0") ? QStringLiteral("您选择的是出库单，已付款金额为0，确认要保存吗？")
                                                       : QStringLiteral("您选择的是出库单，确认要保存吗？"),
        true);
    QVERIFY(b.page.save(h));
    QVERIFY2(b.prompter.done(), qPrintable(b.prompter.report()));
    QCOMPARE(b.t.joined(QStringLiteral("select yfkje, (select count(*) from x_hkb) from x_djhzb")), paidAfter);
    broken = b.broken();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestBookRules::clearedNumberNotGivenAgain()
{
    Books b;
    const QString x = b.sell(Fault::clearingBatch(), 3, QStringLiteral("2"));
    QVERIFY(!x.isEmpty());
    b.prompter.expectAsk(QStringLiteral("您确定要清除本日期段的数据吗？"), true).expectInfo(QStringLiteral("数据清除成功！"));
    QVERIFY(Clearing::clearBills(b.t.dm(), b.prompter, kToday, kToday));
    // The cleared bill's receipt stays, and keeps its number taken.
    const QString next = x.left(8) + QString::number(x.mid(8).toInt() + 1).rightJustified(6, QLatin1Char('0'));
    QCOMPARE(Numbering::nextBillNumber(b.t.dm()), next);
    QCOMPARE(b.sell(Fault::clearingBatch(), 1, QStringLiteral("0")), next);
    QCOMPARE(b.t.joined(QStringLiteral("select qkdh, hkje from x_hkb")), x + QStringLiteral("/2.0"));
    QCOMPARE(b.t.joined(QStringLiteral("select djh, yfkje from x_djhzb")), next + QStringLiteral("/0.0"));
    const QStringList broken = b.broken();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestBookRules::batchWithBillsKeepsItsKey()
{
    Books b;
    const QString x = b.sell(m1(), 3, QStringLiteral("0"));
    QVERIFY(!x.isEmpty());
    const auto product = [&](const QString &batch, const QString &expiry, const QString &salePrice) {
        const BatchKey k = Fault::keyOf(m1());
        return Catalogue::Product { k.spmc, QString(), k.xhgg, QStringLiteral("支"), QStringLiteral("2"), salePrice, QString(), batch,
            expiry, k.pzwj, k.sccj, k.scrq, QString() };
    };
    const qint64 iid = b.t.scalar(QStringLiteral("select iid from x_spmcb where ph = 'M1'")).toLongLong();
    const BatchKey old = Fault::keyOf(m1());
    const QString before = b.dump();
    for (const auto &[batch, expiry] : { std::pair { QStringLiteral("M1改"), QStringLiteral("2028-12-31") },
             std::pair { QStringLiteral("M1"), QStringLiteral("2030-12-31") } }) {
        QCOMPARE(refusal([&] { Catalogue::modify(b.t.dm(), iid, old, product(batch, expiry, QStringLiteral("3"))); }),
            QStringLiteral("该批号已有单据，不能修改批号等关键信息，请新增一个批号。"));
        QCOMPARE(b.dump(), before);
    }
    // Its prices still change.
    QVERIFY(Catalogue::modify(b.t.dm(), iid, old, product(QStringLiteral("M1"), QStringLiteral("2028-12-31"), QStringLiteral("4")))
        == Catalogue::Modified::Done);
    QCOMPARE(b.t.scalar(QStringLiteral("select dj from x_spmcb where ph = 'M1'")).toDouble(), 4.0);
    // The older bill deleted: its goods are back on the batch.
    b.page.copyToDraft(x);
    b.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true);
    QVERIFY(b.page.deleteBill(true));
    QCOMPARE(Fault::stockOf(b.t.dm().db(), m1()), 100000.0);
    // A batch nothing names yet may be renamed, its stock row with it.
    const Fault::Batch &unused = Fault::movedBatches().last();
    const BatchKey k = Fault::keyOf(unused);
    const qint64 other = b.t.scalar(QStringLiteral("select iid from x_spmcb where ph = 'M4'")).toLongLong();
    QVERIFY(Catalogue::modify(b.t.dm(), other, k,
                Catalogue::Product { k.spmc, QString(), k.xhgg, QStringLiteral("支"), QStringLiteral("2"), QStringLiteral("3"), QString(),
                    k.ph, QStringLiteral("2031-01-31"), k.pzwj, k.sccj, k.scrq, QString() })
        == Catalogue::Modified::Done);
    QCOMPARE(b.t.joined(QStringLiteral("select yxrq, sl from x_jxcb where ph = '%1'").arg(QString::fromUtf8(unused.batch))),
        QStringLiteral("2031-01-31/100000.0"));
    QVERIFY2(b.prompter.done(), qPrintable(b.prompter.report()));
    const QStringList broken = b.broken();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestBookRules::batchWithStockNotDeleted()
{
    Books b;
    const QString before = b.dump();
    QCOMPARE(refusal([&] { PickerQueries::deleteBatch(b.t.dm(), Fault::keyOf(m1())); }),
        QStringLiteral("该批号还有库存100000，不能删除。"));
    QCOMPARE(b.dump(), before);
    // An empty batch goes, catalogue and stock row.
    const Fault::Batch &empty = Fault::openingBatches().first();
    QCOMPARE(refusal([&] { PickerQueries::deleteBatch(b.t.dm(), Fault::keyOf(empty)); }), QString());
    QCOMPARE(b.t.scalar(QStringLiteral("select (select count(*) from x_spmcb where ph = 'O1') + (select count(*) from x_jxcb "
                                       "where ph = 'O1')")),
        QStringLiteral("0"));
}

void TestBookRules::reversalWithoutStockRowRefuses()
{
    Books b;
    const QString x = b.sell(m1(), 3, QStringLiteral("2"));
    QVERIFY(!x.isEmpty());
    // The stock row removed behind the program's back (another program on the file).
    QVERIFY(b.t.execElsewhere(QStringLiteral("delete from x_jxcb where ph = 'M1'")));
    b.page.copyToDraft(x);
    const QString before = b.dump();
    const QString refused = QStringLiteral("商品医用纱布（批号M1）的资料或库存记录已被修改或删除，本次操作没有执行。");
    b.prompter.expectAsk(QStringLiteral("您选择的是出库单,确定要删除整张单据吗？"), true).expectWarn(refused);
    QVERIFY(!b.page.deleteBill(true));
    QVERIFY2(b.prompter.done(), qPrintable(b.prompter.report()));
    QCOMPARE(b.dump(), before);
}

QTEST_MAIN(TestBookRules)
#include "test_bookrules.moc"
