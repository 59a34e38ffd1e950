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
#include "errors.h"
#include "faultfixture.h"
#include "parties.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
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
    const bool server = args.at(1) == QLatin1String("server") || args.at(1) == QLatin1String("sell");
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
                Parties::save(dm, { QStringLiteral("试写"), QString(), QString(), QString(), QStringLiteral("客户") });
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
