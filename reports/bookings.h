#pragma once

#include <QString>
#include <optional>

class Prompter;
class TDemoDM;

// Receipts from customers and payments to suppliers booked against a saved
// bill (x_hkb rows), and the bill header's paid and unpaid amounts moved with
// them. Each booking or deletion is one transaction, and the header moves
// relative to what is stored, so a bill re-saved meanwhile is never overwritten
// with figures read earlier.
class Bookings {
public:
    // The direction of a booking: a receipt against an outbound bill or a
    // payment against an inbound one.
    enum class Direction { Receipt, Payment };
    static QString directionText(Direction d); // "应收款" / "应付款"
    static QString billType(Direction d);      // "出库单" / "入库单"

    // What the booking dialog holds when "保存" is pressed, as typed.
    struct Entry {
        Direction direction = Direction::Receipt;
        QString billNumber;   // qkdh
        QString party;        // khmc
        QString phone;        // lxdh
        QString autoNumber;   // zddh
        QString manualNumber; // sddh
        QString amount;       // hkje
        QString summary;      // zy
        QString date;         // djrq
    };

    Bookings(TDemoDM &dm, Prompter &prompter);

    // Checks the entry, then writes the booking, moves the header and adds a new
    // summary text to the list of summary texts. False, with the reason shown,
    // when nothing was written.
    // On a database several workstations share, a receipt number another one
    // took meanwhile gives way to the next free one (bookedNumber()).
    bool book(const Entry &entry);
    const QString &bookedNumber() const { return m_bookedNumber; }
    // The last book() found its bill deleted meanwhile: nothing more to book against.
    bool billGone() const { return m_billGone; }
    // Reverses the booking `zddh` on its bill as stored and deletes it. Throws
    // DatabaseError; a booking already gone changes nothing and gives false.
    bool remove(const QString &autoNumber);

    // Money left over by binary fractions (1.1 + 2.2 − 3.3) counts as nothing.
    static bool isNil(double amount) { return amount > -0.005 && amount < 0.005; }

private:
    // The bill's unpaid amount as stored; nothing when the bill is not saved.
    std::optional<double> unpaidOf(const QString &billNumber);
    // A positive booking of more than the bill still owes (nothing owed: any).
    static bool exceedsUnpaid(double amount, double unpaid);

    TDemoDM &m_dm;
    Prompter &m_prompter;
    QString m_bookedNumber;
    bool m_billGone = false;
};
