#pragma once

#include "bookings.h"

#include <QList>
#include <QString>

class TDemoDM;

// A statement of account (对账单) for one party: the balance brought forward,
// every bill and every receipt or payment of the period in date order with the
// running balance, and the closing balance. Bookings belong to the party of
// their bill, as the debt totals count them, so a statement over every date
// closes at the party's figure of "统计".
struct AccountStatement {
    // A goods line of a bill, listed under it when the statement is made with its goods.
    struct Item {
        QString name;  // spmc
        QString spec;  // xhgg
        QString batch; // ph
        QString unit;  // dw
        double quantity = 0;
        double price = 0;
        double amount = 0;

        // "血压计 HA-1 批号B001"
        QString goods() const;
        // "2台×50=100.00"
        QString figures() const;
    };
    struct Line {
        QString date;    // "yyyy-MM-dd"
        QString summary; // 销售单 / 进货单 / 退货单, or the booking's summary text
        QString number;  // bill number, or the booking's automatic number
        QString bill;    // the bill a booking is against
        double charge = 0;  // a bill's amount
        double payment = 0; // a booking's amount
        double balance = 0;
        QList<Item> items; // a bill's goods, when asked for
    };

    QString party;
    // The party's own telephone and address: from the party list, else from its latest bill.
    QString phone;
    QString address;
    Bookings::Direction direction = Bookings::Direction::Receipt;
    QString from; // empty: from the first bill
    QString to;   // empty: to the last
    double opening = 0;
    QList<Line> lines;
    double charges = 0;
    double payments = 0;
    double closing = 0;

    // Throws ConversionError for a date that is not one, DatabaseError.
    // `withItems` lists each bill's goods under it ("含商品明细").
    static AccountStatement build(TDemoDM &dm, const QString &party, Bookings::Direction direction,
        const QString &from, const QString &to, bool withItems = false);

    // Whether `party` is a party of the direction by that very name: one of its
    // bills names it, or the party list has it under the direction's kind.
    static bool knowsParty(TDemoDM &dm, const QString &party, Bookings::Direction direction);

    // The statements it runs: the balance before :rq0a/:rq0b, and the lines with
    // the optional date bounds (parameters :khmc1 :djlx1 :khmc2 :djlx2 :bz).
    static QString openingSql();
    static QString linesSql(bool from, bool to);
    // The goods of the same bills, in bill and line order.
    static QString itemsSql(bool from, bool to);
};
