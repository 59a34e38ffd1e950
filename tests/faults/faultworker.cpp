// The other side of the reliability tests, a program of its own so it can be
// killed or run as another user.
//   quvo_faultworker ops <database> <seed>   runs the program's writing
//       operations in a loop ("ready", then one line per finished operation)
//       until it is killed.
//   quvo_faultworker open <database>         opens the file as the program
//       does, tries one write and prints what the user would read.
#include "bookings.h"
#include "clearing.h"
#include "draftbill.h"
#include "errors.h"
#include "faultfixture.h"
#include "numbering.h"
#include "parties.h"
#include "prompter.h"
#include "savedbills.h"
#include "stocktaking.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Says yes to every question; messages go to stderr.
class YesPrompter : public Prompter {
public:
    QString last;
    void info(const QString &text) override { last = text; }
    void warn(const QString &text) override
    {
        last = text;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool ask(const QString &) override { return true; }
};

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

QString pick(TDemoDM &dm, const QString &sql)
{
    QSqlQuery q(dm.db());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QString();
}

class Operations {
public:
    Operations(TDemoDM &dm, TGlobal &global, quint32 seed)
        : m_dm(dm)
        , m_global(global)
        , m_random(seed)
    {
    }

    void newBill(const QString &date, bool clearable)
    {
        DraftBill draft(m_dm, m_global, m_prompter);
        draft.clear();
        BillHeader h;
        h.outbound = clearable || m_random.bounded(2) == 0;
        h.date = date;
        h.billNumber = draft.nextBillNumberText();
        h.party = (h.outbound ? QStringLiteral("客户") : QStringLiteral("供应商")) + QString::number(m_random.bounded(5));
        h.handler = QStringLiteral("张三");
        const int lines = clearable ? 2 : 1 + m_random.bounded(30);
        double total = 0;
        for (int i = 0; i < lines; ++i) {
            const Fault::Batch &b = clearable ? Fault::clearingBatch() : Fault::movedBatches()[m_random.bounded(4)];
            LineFields line = Fault::lineOf(b);
            const int quantity = 1 + m_random.bounded(20);
            const double price = 1 + m_random.bounded(500) / 100.0;
            line.price = TextConv::shortestText(price);
            line.quantity = QString::number(quantity);
            line.amount = TextConv::shortestText(TextConv::roundHalfEven(price * quantity, 2));
            total += line.amount.toDouble();
            draft.confirmLine(h, line);
        }
        h.paid = TextConv::shortestText(TextConv::roundHalfEven(total * m_random.bounded(3) / 2.0, 2));
        SavedBills(m_dm, m_global, m_prompter).save(h);
        draft.clear();
    }

    void resave()
    {
        const QString number = pick(m_dm, QStringLiteral("select djh from x_djhzb order by random() limit 1"));
        if (number.isEmpty())
            return;
        SavedBills saved(m_dm, m_global, m_prompter);
        DraftBill draft(m_dm, m_global, m_prompter);
        saved.copyToDraft(number);
        QSqlQuery q(m_dm.db());
        q.exec(QStringLiteral("select * from x_djmxlsb order by random() limit 1"));
        if (!q.next())
            return;
        BillHeader h = BillHeader::fromLine(q.record());
        LineFields line = LineFields::fromLine(q.record());
        const int quantity = 1 + m_random.bounded(20);
        line.quantity = QString::number(quantity);
        line.amount = TextConv::shortestText(TextConv::roundHalfEven(line.price.toDouble() * quantity, 2));
        draft.updateLine(q.value(QStringLiteral("iid")).toLongLong(), h, line);
        h.paid = QString::number(m_random.bounded(100));
        saved.save(h);
        draft.clear();
    }

    void deleteBill()
    {
        const QString number = pick(m_dm, QStringLiteral("select djh from x_djhzb order by random() limit 1"));
        if (number.isEmpty())
            return;
        SavedBills saved(m_dm, m_global, m_prompter);
        saved.copyToDraft(number);
        saved.deleteBill(pick(m_dm, QStringLiteral("select djlx from x_djmxlsb limit 1")) == QStringLiteral("出库单"));
    }

    void book()
    {
        QSqlQuery q(m_dm.db());
        q.exec(QStringLiteral("select djh, khmc, djlx from x_djhzb order by random() limit 1"));
        if (!q.next())
            return;
        Bookings::Entry e;
        e.direction = q.value(2).toString() == QStringLiteral("出库单") ? Bookings::Direction::Receipt : Bookings::Direction::Payment;
        e.billNumber = q.value(0).toString();
        e.party = q.value(1).toString();
        e.autoNumber = Numbering::nextReceiptNumber(m_dm);
        e.amount = QString::number(1 + m_random.bounded(50));
        e.summary = QStringLiteral("货款");
        e.date = TextConv::dateText(QDate::currentDate());
        q = QSqlQuery();
        Bookings(m_dm, m_prompter).book(e);
    }

    void unbook()
    {
        const QString number = pick(m_dm, QStringLiteral("select zddh from x_hkb order by random() limit 1"));
        if (!number.isEmpty())
            Bookings(m_dm, m_prompter).remove(number);
    }

    void count()
    {
        const Fault::Batch &b = Fault::movedBatches()[m_random.bounded(4)];
        const double stock = Fault::stockOf(m_dm.db(), b);
        Stocktaking::Count c;
        c.key = Fault::keyOf(b);
        c.unit = QStringLiteral("支");
        c.bookQuantity = TextConv::shortestText(stock);
        c.counted = TextConv::shortestText(stock + m_random.bounded(21) - 10);
        Stocktaking::record(m_dm, m_prompter, c);
    }

    void uncount()
    {
        const QString iid = pick(m_dm, QStringLiteral("select iid from x_ckpdb order by random() limit 1"));
        if (!iid.isEmpty())
            Stocktaking::remove(m_dm, iid.toLongLong());
    }

    void opening()
    {
        const int k = m_random.bounded(3);
        Stocktaking::setOpeningStock(m_dm, m_prompter, Fault::keyOf(Fault::openingBatches()[k]), QString::number(Fault::openingQuantity(k)));
    }

    void clear() { Clearing::clearBills(m_dm, m_prompter, QStringLiteral("2001-01-01"), QStringLiteral("2001-12-31")); }

    void runOne()
    {
        const int roll = m_random.bounded(100);
        const QString today = TextConv::dateText(QDate::currentDate());
        if (roll < 30)
            newBill(today, false);
        else if (roll < 38)
            newBill(QStringLiteral("2001-01-0%1").arg(1 + m_random.bounded(9)), true);
        else if (roll < 53)
            resave();
        else if (roll < 61)
            deleteBill();
        else if (roll < 73)
            book();
        else if (roll < 78)
            unbook();
        else if (roll < 88)
            count();
        else if (roll < 91)
            uncount();
        else if (roll < 96)
            opening();
        else
            clear();
    }

private:
    TDemoDM &m_dm;
    TGlobal &m_global;
    YesPrompter m_prompter;
    QRandomGenerator m_random;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QTemporaryDir settings;
    TGlobal global(settings.filePath(QStringLiteral("quvo.ini")));
    global.str_kc = QStringLiteral("N");
    TDemoDM dm(args.at(2));
    const bool opened = dm.reopen();
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));

    if (args.at(1) == QLatin1String("open")) {
        std::printf("opened=%d readOnly=%d\nmessage=%s\n", opened ? 1 : 0, dm.readOnly() ? 1 : 0,
            qPrintable(dm.stateMessage().replace(QLatin1Char('\n'), QLatin1Char(' '))));
        if (opened) {
            try {
                Parties::save(dm, { QStringLiteral("试写"), QString(), QString(), QString(), QStringLiteral("客户") });
                std::printf("write=ok\n");
            } catch (const QuvoError &e) {
                std::printf("write=%s\n", qPrintable(e.message()));
            }
        }
        return 0;
    }
    if (!opened || args.size() < 4)
        return 3;
    Operations ops(dm, global, args.at(3).toUInt());
    say("ready");
    for (;;) {
        try {
            ops.runOne();
        } catch (const QuvoError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
        say("op");
    }
}
