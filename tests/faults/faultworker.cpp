// The other side of the reliability tests, a program of its own so it can be
// killed or run as another user.
//   quvo_faultworker ops <database> <seed>   runs the program's writing
//       operations in a loop ("ready", then one line per finished operation)
//       until it is killed.
//   quvo_faultworker open <database>         opens the file as the program
//       does, tries one write and prints what the user would read.
//   quvo_faultworker server <service> <workstation> <seed> <bills>
//       saves that many new bills on a PostgreSQL database as one workstation
//       of several ("saved <number>" for each).
//   quvo_faultworker sell <service> <workstation> <quantity>
//       sells that quantity of the first batch with the stock check on
//       ("saved" or "refused").
//   quvo_faultworker mixed <service> <workstation> <seed> <operations>
//       runs that many of the writing operations at random.
//   quvo_faultworker act <service> <workstation> <action> [arguments]
//       prepares one operation as a user would (opens the bill, picks the
//       batch), says "ready", waits for a line on its input, then runs it and
//       says "done" or "refused <what the user read>". Actions: resave <bill>
//       <quantity>, delete <bill>, book <bill> <amount>, unbook <receipt>,
//       uncount <iid>, count <counted>, sell <quantity>, rename <expiry>
//       (the first batch's expiry in the catalogue), import <csv file>,
//       link <device identifier> (to the first batch's product), clear
//       (today's bills), maker <name>, summary <text> (entered as new).
#include "bookings.h"
#include "catalogue.h"
#include "clearing.h"
#include "draftbill.h"
#include "errors.h"
#include "faultfixture.h"
#include "imports.h"
#include "numbering.h"
#include "parties.h"
#include "referencetexts.h"
#include "savedbills.h"
#include "stocktaking.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"
#include "udi.h"
#include "worksheetreader.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace {

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// One operation of "act": prepared now, run when told. True when it was done.
std::function<bool()> prepare(TDemoDM &dm, TGlobal &global, Fault::YesPrompter &prompter, const QStringList &a)
{
    const QString action = a.value(0);
    const Fault::Batch &first = Fault::movedBatches().first();
    if (action == QLatin1String("resave") || action == QLatin1String("delete")) {
        auto bills = std::make_shared<SavedBills>(dm, global, prompter);
        bills->copyToDraft(a.value(1));
        QSqlQuery q(dm.db());
        q.exec(QStringLiteral("select * from x_djmxlsb order by iid"));
        if (!q.next())
            return nullptr;
        const QSqlRecord line = q.record();
        if (action == QLatin1String("delete"))
            return [bills, line] { return bills->deleteBill(line.value(QStringLiteral("djlx")).toString() == QStringLiteral("出库单")); };
        const QString quantity = a.value(2);
        return [&dm, &global, &prompter, bills, line, quantity] {
            BillHeader h = BillHeader::fromLine(line);
            LineFields f = LineFields::fromLine(line);
            f.quantity = quantity;
            f.amount = TextConv::shortestText(f.price.toDouble() * quantity.toDouble());
            DraftBill(dm, global, prompter).updateLine(line.value(QStringLiteral("iid")).toLongLong(), h, f);
            h.paid = QStringLiteral("0");
            return bills->save(h);
        };
    }
    if (action == QLatin1String("book")) {
        Bookings::Entry e;
        QSqlQuery q(dm.db());
        q.prepare(QStringLiteral("select khmc, djlx from x_djhzb where djh = ?"));
        q.addBindValue(a.value(1));
        q.exec();
        e.party = q.next() ? q.value(0).toString() : QStringLiteral("客户甲");
        e.direction = q.value(1).toString() == QStringLiteral("入库单") ? Bookings::Direction::Payment : Bookings::Direction::Receipt;
        e.billNumber = a.value(1);
        e.autoNumber = Numbering::nextReceiptNumber(dm);
        e.amount = a.value(2);
        e.summary = QStringLiteral("货款");
        e.date = TextConv::dateText(QDate::currentDate());
        return [&dm, &prompter, e] { return Bookings(dm, prompter).book(e); };
    }
    if (action == QLatin1String("unbook")) {
        const QString number = a.value(1);
        return [&dm, &prompter, number] { return Bookings(dm, prompter).remove(number); };
    }
    if (action == QLatin1String("uncount")) {
        const qint64 iid = a.value(1).toLongLong();
        return [&dm, iid] { return Stocktaking::remove(dm, iid); };
    }
    if (action == QLatin1String("count")) {
        Stocktaking::Count c;
        c.key = Fault::keyOf(first);
        c.unit = QStringLiteral("支");
        c.bookQuantity = TextConv::shortestText(Fault::stockOf(dm.db(), first)); // as shown when picked
        c.counted = a.value(1);
        return [&dm, &prompter, c] { return Stocktaking::record(dm, prompter, c); };
    }
    if (action == QLatin1String("sell")) {
        const double quantity = a.value(1).toDouble();
        const QString paid = a.value(2, QStringLiteral("0"));
        return [&dm, &global, quantity, paid] { return Fault::Operations(dm, global, 1).sell(quantity, paid); };
    }
    if (action == QLatin1String("rename")) {
        QSqlQuery q(dm.db());
        q.prepare(QStringLiteral("select iid, dw, dj, jhdj, jx from x_spmcb where ph = ?"));
        q.addBindValue(QString::fromUtf8(first.batch));
        q.exec();
        if (!q.next())
            return nullptr;
        const BatchKey old = Fault::keyOf(first);
        Catalogue::Product p { old.spmc, QString(), old.xhgg, q.value(1).toString(), q.value(3).toString(), q.value(2).toString(),
            q.value(4).toString(), old.ph, a.value(1), old.pzwj, old.sccj, old.scrq, QString() };
        const qint64 iid = q.value(0).toLongLong();
        return [&dm, iid, old, p] { return Catalogue::modify(dm, iid, old, p) == Catalogue::Modified::Done; };
    }
    if (action == QLatin1String("clear")) {
        const QString today = TextConv::dateText(QDate::currentDate());
        return [&dm, &prompter, today] { return Clearing::clearBills(dm, prompter, today, today); };
    }
    if (action == QLatin1String("maker") || action == QLatin1String("summary")) {
        const ReferenceTexts::List list = action == QLatin1String("maker") ? ReferenceTexts::List::Makers : ReferenceTexts::List::Summaries;
        const QString text = a.value(1);
        return [&dm, list, text] {
            ReferenceTexts::addIfAbsent(dm, list, text, QStringLiteral("xcj"));
            return true;
        };
    }
    if (action == QLatin1String("import")) {
        const Worksheet sheet = WorksheetReader::read(a.value(1));
        return [&dm, sheet] { return Imports::parties(dm, sheet, Parties::customer).added >= 0; };
    }
    if (action == QLatin1String("link")) {
        const Udi::Product product = Udi::Product::of(Fault::keyOf(first));
        const QString gtin = a.value(1);
        return [&dm, gtin, product] {
            Udi::link(dm, gtin, product, Udi::Taken::Move);
            return true;
        };
    }
    return nullptr;
}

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
    const bool server = args.at(1) == QLatin1String("server") || args.at(1) == QLatin1String("sell")
        || args.at(1) == QLatin1String("mixed") || args.at(1) == QLatin1String("act");
    if (server) {
        ServerSettings settings;
        settings.service = args.at(2);
        settings.workstation = args.value(3);
        dm.useServer(settings);
    }
    const bool opened = dm.reopen();
    dm.setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));

    if (args.at(1) == QLatin1String("open")) {
        std::printf("opened=%d readOnly=%d\nmessage=%s\n", opened ? 1 : 0, dm.readOnly() ? 1 : 0,
            qPrintable(dm.stateMessage().replace(QLatin1Char('\n'), QLatin1Char(' '))));
        if (opened) {
            try {
                Parties::save(dm, { QStringLiteral("试写"), QString(), QString(), QString(), QStringLiteral("客户"), {} });
                std::printf("write=ok\n");
            } catch (const QuvoError &e) {
                std::printf("write=%s\n", qPrintable(e.message()));
            }
        }
        return 0;
    }
    if (!opened || args.size() < 4) {
        std::fprintf(stderr, "%s\n", qPrintable(dm.stateMessage()));
        return 3;
    }
    if (args.at(1) == QLatin1String("server")) {
        Fault::Operations ops(dm, global, args.value(4).toUInt());
        for (int i = 0; i < args.value(5).toInt(); ++i) {
            try {
                if (const QString saved = ops.newBill(TextConv::dateText(QDate::currentDate()), false); !saved.isEmpty())
                    std::printf("saved %s\n", qPrintable(saved));
                ops.book();
            } catch (const QuvoError &e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            }
        }
        return 0;
    }
    if (args.at(1) == QLatin1String("mixed")) {
        Fault::Operations ops(dm, global, args.value(4).toUInt());
        for (int i = 0; i < args.value(5).toInt(); ++i) {
            try {
                ops.runOne();
            } catch (const QuvoError &e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            }
        }
        say("finished");
        return 0;
    }
    if (args.at(1) == QLatin1String("act")) {
        Fault::YesPrompter prompter;
        std::function<bool()> operation;
        try {
            operation = prepare(dm, global, prompter, args.mid(4));
        } catch (const QuvoError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
        if (!operation) {
            say("unprepared");
            return 4;
        }
        say("ready");
        std::string go;
        std::getline(std::cin, go);
        bool done = false;
        try {
            done = operation();
        } catch (const QuvoError &e) {
            prompter.last = e.message();
        }
        std::printf("%s\n", done ? "done" : qPrintable(QStringLiteral("refused ") + prompter.last.replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
        return 0;
    }
    if (args.at(1) == QLatin1String("sell")) {
        global.str_kc = QStringLiteral("Y");
        Fault::Operations ops(dm, global, 1);
        say(ops.sell(args.value(4).toDouble()) ? "saved" : "refused");
        return 0;
    }
    Fault::Operations ops(dm, global, args.at(3).toUInt());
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
