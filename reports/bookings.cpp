/*
 * Records receipts and payments (bookings) against bills and removes them, keeping each bill
 * header's paid and unpaid amounts in step. book checks the entry and asks the user about
 * overpayments and refunds. It then writes the booking, updates the header, notes the summary text
 * and logs the action in one transaction, retrying on write conflicts. remove reverses one booking
 * the same way. m_bookedNumber and m_billGone hold what the last book call ended with.
 */
#include "bookings.h"

#include "errors.h"
#include "numbering.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "prompter.h"
#include "referencetexts.h"
#include "serverlocks.h"
#include "sqldialect.h"
#include "tdemodm.h"
#include "textconv.h"
#include "transaction.h"

#include <algorithm>

// The bz text written on bookings and matched by the statement queries; any direction other than
// Receipt is a payment.
QString Bookings::directionText(Direction d)
{
    return d == Direction::Receipt ? QStringLiteral("应收款") : QStringLiteral("应付款");
}

QString Bookings::billType(Direction d)
{
    return d == Direction::Receipt ? QStringLiteral("出库单") : QStringLiteral("入库单");
}

Bookings::Bookings(TDemoDM &dm, Prompter &prompter)
    : m_dm(dm)
    , m_prompter(prompter)
{
}

bool Bookings::book(const Entry &e)
{
    if (e.billNumber.isEmpty()) {
        m_prompter.warn(QStringLiteral("欠款单号不能为空！"));
        return false;
    }
    if (e.party.isEmpty()) {
        m_prompter.warn(QStringLiteral("客户名称单号不能为空！"));
        return false;
    }
    if (e.amount.isEmpty()) {
        m_prompter.warn(QStringLiteral("还款金额不能为空！"));
        return false;
    }
    try {
        // Checked first so that a refused right ends before the user is asked anything; checked
        // again inside each transaction.
        OperatorRights::demand(m_dm, OperatorRights::Right::Bookings, e.billNumber);
        // Converted before anything is written.
        const double amount = TextConv::toFloat(e.amount);
        const QDate date = TextConv::toDate(e.date);
        // More than the bill still owes, or money back: only when the user says so.
        const std::optional<double> owing = unpaidOf(e.billNumber);
        // beyondAsked remembers that the user already agreed to overpay, so the re-check inside
        // the transaction lets it through; a bill not found here gets no question, and the
        // transaction then finds it gone.
        const bool beyondAsked = owing && exceedsUnpaid(amount, *owing);
        if (beyondAsked
            && !m_prompter.askDefaultNo(QStringLiteral("还款金额超过未付金额%1，确认要保存吗？").arg(TextConv::shortestText(*owing))))
            return false;
        // isNil keeps amounts it treats as zero from asking about a refund.
        if (amount < 0 && !isNil(amount)
            && !m_prompter.askDefaultNo(
                QStringLiteral("还款金额为负数，是退还给对方的%1元吗？确认要保存吗？").arg(TextConv::shortestText(-amount))))
            return false;

        // Up to five attempts: a conflict on attempts 1 to 4 starts the transaction again from the
        // number choice; the fifth, or any other database error, propagates.
        for (int attempt = 1;; ++attempt) {
            try {
                Transaction tx(m_dm.db());
                OperatorRights::demand(m_dm, OperatorRights::Right::Bookings, e.billNumber);
                // A number another workstation booked meanwhile: the next free one.
                QString number = e.autoNumber;
                // Only on PostgreSQL is the number re-checked and locked; elsewhere the entry's
                // own number is used.
                if (SqlDialect::engineOf(m_dm.db()) == SqlDialect::Engine::PostgreSQL) {
                    SqlStatement taken
                        = m_dm.statement(QStringLiteral("select count(*) as expr1001 from x_hkb where zddh= :zddh "));
                    taken.bind(QStringLiteral("zddh"), number);
                    // A taken number is replaced by the next receipt number; while its lock cannot
                    // be had, the number steps on with Numbering::following until that returns
                    // empty.
                    if (taken.scalar(QStringLiteral("expr1001")).toInt() != 0)
                        number = Numbering::nextReceiptNumber(m_dm);
                    // One a save or booking is writing at this moment: the one after it.
                    while (!ServerLocks::tryLockReceipt(m_dm, number) && !Numbering::following(number, 11).isEmpty())
                        number = Numbering::following(number, 11);
                }
                m_bookedNumber = number;
                // A save or deletion of the bill at the same moment ends first.
                ServerLocks::lockBill(m_dm, e.billNumber);
                // Re-read after the bill lock is taken, so it reflects any save or booking of the
                // bill that finished first.
                const std::optional<double> unpaid = unpaidOf(e.billNumber);
                if (!unpaid) {
                    m_billGone = true;
                    m_prompter.warn(QStringLiteral("该单据已不存在，请重新查询！"));
                    return false;
                }
                // Paid meanwhile elsewhere: what the user agreed to is no longer what happens.
                if (!beyondAsked && exceedsUnpaid(amount, *unpaid))
                    throw QuvoError(QStringLiteral("该单据刚刚有其他还款，未付金额现在是%1，还款金额超过了它，没有保存。请重新查询！")
                                        .arg(TextConv::shortestText(*unpaid)));
                m_dm.statement(QStringLiteral("insert into x_hkb(zddh,sddh,qkdh,zy,hkje,djrq,czy,lxdh,khmc,bz )"
                                              " values(:zddh,:sddh,:qkdh,:zy,:hkje,:djrq,:czy,:lxdh,:khmc,:bz)"))
                    .bind(QStringLiteral("zddh"), number)
                    .bind(QStringLiteral("sddh"), e.manualNumber)
                    .bind(QStringLiteral("qkdh"), e.billNumber)
                    .bind(QStringLiteral("zy"), e.summary)
                    .bind(QStringLiteral("hkje"), amount)
                    .bind(QStringLiteral("djrq"), date)
                    .bind(QStringLiteral("czy"), m_dm.operatorNumber())
                    .bind(QStringLiteral("lxdh"), e.phone)
                    .bind(QStringLiteral("khmc"), e.party)
                    .bind(QStringLiteral("bz"), directionText(e.direction))
                    .run();
                SqlStatement header
                    = m_dm.statement(QStringLiteral("update x_djhzb set yfkje=yfkje+ :yfkje,wfkje=wfkje- :wfkje  where djh= :djh "));
                // Example: with 100 unpaid, a booking of 30 raises yfkje by 30 and lowers wfkje to
                // 70; a refund of -10 does the opposite.
                header.bind(QStringLiteral("yfkje"), amount).bind(QStringLiteral("wfkje"), amount).bind(QStringLiteral("djh"), e.billNumber);
                // Exactly one header row must move; otherwise the bill vanished between the check
                // and the update, and the attempt fails as a database error.
                if (header.changed() != 1)
                    throw DatabaseError(QStringLiteral("该单据已不存在，请重新查询！"));
                if (!e.summary.isEmpty())
                    ReferenceTexts::addIfAbsent(m_dm, ReferenceTexts::List::Summaries, e.summary);
                OperationLog::append(m_dm, OperationLog::kBooking, e.billNumber,
                    QStringLiteral("%1 %2 单号%3 金额%4")
                        .arg(directionText(e.direction), e.party, number, TextConv::shortestText(amount)));
                tx.commit();
                break;
            } catch (const DatabaseError &conflict) {
                // Another workstation's booking at the same moment: book again.
                if (!conflict.isConflict() || attempt == 5)
                    throw;
            }
        }
        // Shown after the commit, only when the number used differs from the one on the entry.
        if (m_bookedNumber != e.autoNumber)
            m_prompter.info(QStringLiteral("单号%1已被其他工作站使用，本笔保存为单号%2。").arg(e.autoNumber, m_bookedNumber));
        return true;
    } catch (const QuvoError &error) {
        m_prompter.warn(error.message());
        return false;
    }
}

std::optional<double> Bookings::unpaidOf(const QString &billNumber)
{
    SqlStatement bill = m_dm.statement(QStringLiteral("select wfkje from x_djhzb where djh= :djh "));
    bill.bind(QStringLiteral("djh"), billNumber);
    const QVariant unpaid = bill.scalar();
    // An invalid value from scalar means there is no header row with that number.
    if (!unpaid.isValid())
        return std::nullopt;
    return unpaid.toDouble();
}

bool Bookings::exceedsUnpaid(double amount, double unpaid)
{
    // Only a positive amount can exceed, and a negative unpaid counts as 0. Unpaid 100 and amount
    // 150 exceed, and so do unpaid -20 and amount 5. Amount 100 against 100 does not, nor does a
    // difference isNil treats as zero.
    return amount > 0 && !isNil(amount - std::max(unpaid, 0.0)) && amount > std::max(unpaid, 0.0);
}

bool Bookings::remove(const QString &autoNumber)
{
    // The right is checked before and again inside the transaction, as in book.
    OperatorRights::demand(m_dm, OperatorRights::Right::Bookings);
    Transaction tx(m_dm.db());
    OperatorRights::demand(m_dm, OperatorRights::Right::Bookings);
    SqlStatement read = m_dm.statement(QStringLiteral("select qkdh from x_hkb where zddh= :zddh "));
    read.bind(QStringLiteral("zddh"), autoNumber);
    const QVariant bill = read.scalar();
    if (!bill.isValid())
        return false;
    ServerLocks::lockBill(m_dm, bill.toString());
    // Only a booking this removal actually deleted is taken off its bill: the
    // same booking removed by two workstations at once comes off once.
    SqlStatement del = m_dm.statement(QStringLiteral("delete from x_hkb where zddh= :zddh and qkdh= :qkdh returning hkje"));
    del.bind(QStringLiteral("zddh"), autoNumber).bind(QStringLiteral("qkdh"), bill.toString());
    const QVariant deleted = del.scalar();
    // Nothing deleted means another removal took it first, so the header is left alone and false
    // is returned.
    if (!deleted.isValid())
        return false;
    // The header moves back by the deleted amount: a booking of 30 lowers yfkje by 30 and raises
    // wfkje by 30.
    const double amount = deleted.toDouble();
    // A bill cleared away has no header left to move.
    m_dm.statement(QStringLiteral("update x_djhzb set yfkje=yfkje+ :yfkje,wfkje=wfkje+ :wfkje where djh= :djh "))
        .bind(QStringLiteral("yfkje"), -amount)
        .bind(QStringLiteral("wfkje"), amount)
        .bind(QStringLiteral("djh"), bill.toString())
        .run();
    OperationLog::append(m_dm, OperationLog::kRemoveBooking, bill.toString(),
        QStringLiteral("单号%1 金额%2").arg(autoNumber, TextConv::shortestText(amount)));
    tx.commit();
    return true;
}
