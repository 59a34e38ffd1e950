#include "statementprint.h"

#include "capitalnumerals.h"
#include "textconv.h"
#include "tglobal.h"

#include <QDate>

namespace StatementPrint {

QList<PrintSheet> sheets(const AccountStatement &s, const TGlobal &global, int rowsPerSheet)
{
    const bool receipt = s.direction == Bookings::Direction::Receipt;
    QHash<QString, QString> header;
    header.insert(QStringLiteral("gsmc"), global.str_gsmc);
    header.insert(QStringLiteral("gsdh"), global.str_gsdh);
    header.insert(QStringLiteral("gsdz"), global.str_gsdz);
    header.insert(QStringLiteral("title"), receipt ? QStringLiteral("客户对账单") : QStringLiteral("供应商对账单"));
    header.insert(QStringLiteral("khmc"), s.party);
    header.insert(QStringLiteral("khdh"), s.phone);
    header.insert(QStringLiteral("khdz"), s.address);
    header.insert(QStringLiteral("qj"), (s.from.isEmpty() ? QStringLiteral("最早") : s.from) + QStringLiteral(" 至 ")
            + (s.to.isEmpty() ? QStringLiteral("最近") : s.to));
    header.insert(QStringLiteral("qcye"), TextConv::centsText(s.opening));
    header.insert(QStringLiteral("bqfs"), TextConv::centsText(s.charges));
    header.insert(QStringLiteral("bqsk"), TextConv::centsText(s.payments));
    header.insert(QStringLiteral("qmye"), TextConv::centsText(s.closing));
    header.insert(QStringLiteral("qmyedx"), CapitalNumerals::amount(s.closing));
    header.insert(QStringLiteral("zdrq"), TextConv::dateText(QDate::currentDate()));

    // The rows of the band: each line, and under a bill its goods when asked for.
    QList<QHash<QString, QString>> rows;
    for (const AccountStatement::Line &l : s.lines) {
        QHash<QString, QString> line;
        line.insert(QStringLiteral("rq"), l.date);
        line.insert(QStringLiteral("zy"), l.summary);
        line.insert(QStringLiteral("dh"), l.number);
        line.insert(QStringLiteral("qkdh"), l.bill);
        line.insert(QStringLiteral("fs"), l.charge != 0 ? TextConv::centsText(l.charge) : QString());
        line.insert(QStringLiteral("sk"), l.payment != 0 ? TextConv::centsText(l.payment) : QString());
        line.insert(QStringLiteral("ye"), TextConv::centsText(l.balance));
        rows.append(line);
        for (const AccountStatement::Item &item : l.items) {
            QHash<QString, QString> goods;
            goods.insert(QStringLiteral("zy"), QStringLiteral("　") + item.goods());
            goods.insert(QStringLiteral("dh"), item.figures());
            goods.insert(QStringLiteral("qkdh"), l.bill);
            rows.append(goods);
        }
    }

    return PrintData::splitIntoSheets(header, rows, rowsPerSheet);
}

} // namespace StatementPrint
