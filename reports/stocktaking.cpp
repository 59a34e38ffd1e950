/*
 * Writes a batch's stock directly, as opening stock or through a recorded physical count, and
 * deletes counts again. Each write opens a transaction, checks the StockCounts right again inside
 * it, locks the stock row with lockedStock and compares it with the quantity the user was shown,
 * so stock moved by another bill since the pick is refused rather than overwritten. Raising stock
 * over a quality lock or inspection hold passes through raiseOverHold, which throws QuvoError
 * without the Quality right. setOpeningStock and record catch QuvoError and show its message;
 * remove lets errors through. Each successful write appends an operation log entry before the
 * commit.
 */
#include "stocktaking.h"

#include "errors.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "prompter.h"
#include "qualitylock.h"
#include "serverlocks.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

#include <QSqlRecord>

namespace {

// Used by setOpeningStock both when the row is missing at the lock and when the update touches no
// row.
const QString kStockGone = QStringLiteral("该批号的库存记录已不存在，请重新查询！");
const QString kStockMoved = QStringLiteral("该批号的库存已变动，请重新选择后再盘点。");

// The batch's stock now, its row locked until the transaction ends; nothing
// without a stock row.
std::optional<double> lockedStock(TDemoDM &dm, const BatchKey &key)
{
    // BatchKey::condition() gives the where text and key.bind fills its parameters; an invalid
    // scalar means no stock row matched.
    SqlStatement st = dm.statement(QStringLiteral("select sl from x_jxcb where ") + BatchKey::condition() + ServerLocks::forUpdate(dm));
    key.bind(st);
    const QVariant sl = st.scalar();
    if (!sl.isValid())
        return std::nullopt;
    return sl.toDouble();
}

// The stock as shown (its shortest text) against the stock as stored.
bool sameQuantity(double shown, double stored)
{
    // Relative tolerance for a quantity shown as its shortest text: stored 1000 allows a gap of
    // 1e-6, so 1000.0000001 counts as the same. Below 1 the tolerance stays 1e-9 absolute.
    return qAbs(shown - stored) <= 1e-9 * qMax(1.0, qAbs(stored));
}

// The catalogue's purchase price of the batch, 0 without a catalogue row.
double purchasePrice(TDemoDM &dm, const BatchKey &key)
{
    SqlStatement st = dm.statement(QStringLiteral("select * from x_spmcb where ") + BatchKey::condition());
    key.bind(st);
    return st.scalar(QStringLiteral("jhdj")).toDouble();
}

QString batchText(const BatchKey &key)
{
    // Batch spmc A, xhgg B, ph 7 reads "A B 批号7"; used in log entries and refusals.
    return key.spmc + QLatin1Char(' ') + key.xhgg + QStringLiteral(" 批号") + key.ph;
}

// What keeps the batch from sale: its quality lock and what inspections keep
// (x_bksl), e.g. "已质量锁定（召回）、未验收或验收不合格数量5"; empty when nothing.
QString holdsOf(TDemoDM &dm, const BatchKey &key)
{
    // Holds are joined with 、. A batch with no x_bksl rows sums to null, which reads as 0 and adds
    // nothing.
    QStringList holds;
    if (const auto lock = QualityLock::lockOf(dm, { key.spmc, key.xhgg, key.ph }))
        holds << QStringLiteral("已质量锁定（%1）").arg(lock->reason);
    SqlStatement kept = dm.statement(QStringLiteral("select sum(sl) from x_bksl where ") + BatchKey::condition());
    key.bind(kept);
    if (const double held = kept.scalar().toDouble(); held > 0)
        holds << QStringLiteral("未验收或验收不合格数量") + TextConv::shortestText(held);
    return holds.join(QStringLiteral("、"));
}

// A stock raised over a hold needs the right "质量管理": throws QuvoError
// without it; with it the words for the log entry (empty: nothing held, or
// the stock not raised).
QString raiseOverHold(TDemoDM &dm, const BatchKey &key, double before, double after)
{
    // Only a raise is checked: lowering or keeping a locked batch's stock never needs the Quality
    // right, and holdsOf is not even queried.
    if (after <= before)
        return {};
    const QString holds = holdsOf(dm, key);
    if (holds.isEmpty())
        return {};
    if (!OperatorRights::has(dm, OperatorRights::Right::Quality))
        throw QuvoError(batchText(key) + holds + QStringLiteral("，增加其库存需要“质量管理”权限！"));
    // Starts with "；" so it appends straight onto the log text built by the caller.
    return QStringLiteral("；") + holds + QStringLiteral("，有质量管理权限增加库存");
}

} // namespace

namespace Stocktaking {

// The right is checked before any parsing and again inside the transaction, before anything is
// read or written.
bool setOpeningStock(TDemoDM &dm, Prompter &prompter, const BatchKey &key, const QString &book, const QString &quantity)
{
    try {
        OperatorRights::demand(dm, OperatorRights::Right::StockCounts);
        // The only catch is QuvoError, so a text that is not a number reaches the user through it,
        // before the transaction opens.
        const double sl = TextConv::toFloat(quantity);
        const double shown = TextConv::toFloat(book);
        Transaction tx(dm.db());
        OperatorRights::demand(dm, OperatorRights::Right::StockCounts);
        // Every early return leaves the transaction uncommitted with nothing yet written.
        const std::optional<double> stock = lockedStock(dm, key);
        if (!stock) {
            prompter.warn(kStockGone);
            return false;
        }
        if (!sameQuantity(shown, *stock)) {
            prompter.warn(QStringLiteral("该批号的库存已变动，请重新选择后再设置期初库存。"));
            return false;
        }
        // Called before the update so a refused raise throws before the stock changes.
        const QString overHold = raiseOverHold(dm, key, *stock, sl);
        SqlStatement update = dm.statement(QStringLiteral("update x_jxcb set sl= :sl,je= :je  where ") + BatchKey::condition());
        key.bind(update);
        // The value follows the new quantity at the catalogue price: 10 at 2.5 stores je 25.
        update.bind(QStringLiteral("sl"), sl).bind(QStringLiteral("je"), sl * purchasePrice(dm, key));
        // No row updated means the stock row is gone; the same message as a missing row at the
        // lock.
        if (update.exec().numRowsAffected() == 0) {
            prompter.warn(kStockGone);
            return false;
        }
        // The log holds the stored stock before and the new quantity, plus the hold note when the
        // raise went over one.
        OperationLog::append(dm, OperationLog::kOpeningStock, QString(),
            batchText(key) + QStringLiteral(" 库存")
                + OperationLog::change(TextConv::shortestText(*stock), TextConv::shortestText(sl)) + overHold);
        tx.commit();
        return true;
    } catch (const QuvoError &e) {
        prompter.warn(e.message());
        return false;
    }
}

// Empty name or count is refused before the right is checked or the database touched.
bool record(TDemoDM &dm, Prompter &prompter, const Count &c)
{
    if (c.key.spmc.isEmpty()) {
        prompter.warn(QStringLiteral("药品名称不能为空！"));
        return false;
    }
    if (c.counted.isEmpty()) {
        prompter.warn(QStringLiteral("盘点库存数量不能为空！"));
        return false;
    }
    try {
        OperatorRights::demand(dm, OperatorRights::Right::StockCounts);
        const double shown = TextConv::toFloat(c.bookQuantity);
        const double counted = TextConv::toFloat(c.counted);
        Transaction tx(dm.db());
        OperatorRights::demand(dm, OperatorRights::Right::StockCounts);
        const std::optional<double> stock = lockedStock(dm, c.key);
        if (!stock) {
            prompter.warn(QStringLiteral("该批号的库存记录已不存在，盘点记录没有保存！"));
            return false;
        }
        if (!sameQuantity(shown, *stock)) {
            prompter.warn(kStockMoved);
            return false;
        }
        // The difference uses the stock as stored and locked, not the shown text: stored 12,
        // counted 10 stores kcsl 12, yksl −2 and sets the stock to 10.
        const double book = *stock;
        // Checked before the insert, so a refused raise leaves neither a count row nor a stock
        // change.
        const QString overHold = raiseOverHold(dm, c.key, book, counted);
        SqlStatement insert = dm.statement(QStringLiteral(
            "insert into x_ckpdb(spmc,xhgg,dw,jx,kcsl,pdsl,yksl,bz,drq,ph,yxrq,pzwj,scrq,sccj )"
            " values(:spmc,:xhgg,:dw,:jx,:kcsl,:pdsl,:yksl,:bz,:drq,:ph,:yxrq,:pzwj,:scrq,:sccj )"));
        // The batch key supplies the identifying columns; drq is today's date, not the date the
        // batch was picked.
        c.key.bind(insert);
        insert.bind(QStringLiteral("dw"), c.unit)
            .bind(QStringLiteral("jx"), c.dosageForm)
            .bind(QStringLiteral("kcsl"), book)
            .bind(QStringLiteral("pdsl"), counted)
            .bind(QStringLiteral("yksl"), counted - book)
            .bind(QStringLiteral("bz"), c.note)
            .bind(QStringLiteral("drq"), QDate::currentDate())
            .run();
        SqlStatement update = dm.statement(QStringLiteral("update x_jxcb set sl= :sl,je= :je  where ") + BatchKey::condition());
        c.key.bind(update);
        update.bind(QStringLiteral("sl"), counted).bind(QStringLiteral("je"), counted * purchasePrice(dm, c.key));
        // A count is only kept with the stock it set.
        if (update.exec().numRowsAffected() == 0) {
            prompter.warn(QStringLiteral("该批号的库存记录已不存在，盘点记录没有保存！"));
            return false;
        }
        OperationLog::append(dm, OperationLog::kCount, QString(),
            batchText(c.key) + QStringLiteral(" 账面") + TextConv::shortestText(book) + QStringLiteral(" 盘点")
                + TextConv::shortestText(counted) + overHold);
        tx.commit();
        return true;
    } catch (const QuvoError &e) {
        prompter.warn(e.message());
        return false;
    }
}

// No Prompter here: a missing right and a DatabaseError propagate to the caller.
bool remove(TDemoDM &dm, qint64 iid)
{
    OperatorRights::demand(dm, OperatorRights::Right::StockCounts);
    Transaction tx(dm.db());
    OperatorRights::demand(dm, OperatorRights::Right::StockCounts);
    // Only a record this removal actually deleted is taken back out of the
    // stock: removed by two workstations at once, it comes out once.
    SqlStatement read = dm.statement(QStringLiteral("delete from x_ckpdb where iid= :iid returning *"));
    read.bind(QStringLiteral("iid"), iid);
    QSqlQuery &row = read.exec();
    if (!row.next())
        return false;
    const BatchKey key = BatchKey::fromRecord(row.record());
    const double difference = row.value(QStringLiteral("yksl")).toDouble();
    row.finish(); // a statement that wrote is ended before the commit
    // A zero difference leaves the stock alone. Otherwise it moves by −yksl: a count that recorded
    // −2 adds 2 back, its value at the catalogue price as it is now, not as it was when counted.
    if (difference != 0) {
        SqlStatement update =
            dm.statement(QStringLiteral("update x_jxcb set sl=sl+ :sl,je=je+ :je  where ") + BatchKey::condition());
        key.bind(update);
        update.bind(QStringLiteral("sl"), -difference).bind(QStringLiteral("je"), -difference * purchasePrice(dm, key));
        // Throwing before the commit leaves the deletion uncommitted, so a count is never removed
        // without its stock being restored.
        if (update.changed() == 0)
            throw DatabaseError(QStringLiteral("该批号的库存记录已不存在，盘点记录没有删除！"));
    }
    // Logged even when the difference was zero and the stock untouched.
    OperationLog::append(dm, OperationLog::kRemoveCount, QString(),
        batchText(key) + QStringLiteral(" 盘盈亏") + TextConv::shortestText(difference));
    tx.commit();
    return true;
}

} // namespace Stocktaking
