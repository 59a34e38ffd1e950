#pragma once

#include <QString>
#include <initializer_list>

class TestDatabase;

// Rows the page tests start from, written straight into the tables.
namespace Seed {

// A catalogue batch with its stock row: name, specification, batch number,
// the other key columns fixed (expiry 2028-12-31, approval 国械注准1, maker 洪达,
// production 2026-01-01), unit 支.
void batchWithStock(TestDatabase &t, const QString &name, const QString &spec, const QString &batch, double stock,
    double salePrice = 2.5, double purchasePrice = 1.2);

struct Line {
    const char *name;
    const char *spec;
    double quantity;
    double price;
};
// A saved bill: its lines (batches as batchWithStock makes them) and its header.
void savedBill(TestDatabase &t, const QString &number, const QString &date, const QString &party,
    const QString &partyInitials, bool outbound, std::initializer_list<Line> lines, const QString &salesman = {});
// A receipt (or payment) booked against a bill.
void receipt(TestDatabase &t, const QString &billNumber, const QString &receiptNumber, double amount);

// An operator in the staff table with a row "Y" for every right, as 005 makes
// one; the password hashed with few rounds, to keep the tests quick.
void staff(TestDatabase &t, const QString &number, const QString &name, const QString &password = QStringLiteral("secret1"));

} // namespace Seed
