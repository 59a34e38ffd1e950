#pragma once

#include "billfields.h"

#include <QSqlRecord>
#include <QStringList>
#include <optional>

class Prompter;
class TDemoDM;
class TGlobal;

// The draft bill (x_djmxlsb) and what the entry page does to it: confirming a
// line, the totals, the lists behind the drop-downs, correcting and removing
// draft lines. UI-free: it takes the field texts and asks through the Prompter.
class DraftBill {
public:
    DraftBill(TDemoDM &dm, TGlobal &global, Prompter &prompter);

    struct Totals {
        QString quantity;
        QString amount;
    };

    // "select  distinct dw from x_spmcb"
    QStringList units();
    // Every operator's name, whatever the role.
    QStringList staffNames();
    // The number a new bill gets (today's next).
    QString nextBillNumberText();
    // Empties the draft without asking.
    void clear();
    // A bill typed in and not saved, as the draft keeps it between two runs:
    // its number, its number of lines and its last line (the header as last
    // confirmed). Nothing when the draft is empty, or, unless `copiesToo`,
    // holds a saved bill copied back (browsing, correcting), whose lines
    // carry their saved iid.
    struct Unsaved {
        QString billNumber;
        int lines = 0;
        QSqlRecord lastLine;
    };
    std::optional<Unsaved> unsaved(bool copiesToo = false);
    // The draft holds exactly the saved lines of `billNumber`, as copied.
    bool isUnchangedCopyOf(const QString &billNumber);
    // A digest of every draft line as it stands: a copy that nobody changed
    // keeps the digest it had when it was copied.
    QByteArray digest();
    // (Re)opens the draft grid's query.
    void open();
    // Without its amount when pricesHidden().
    Totals totals();
    // Whether the draft holds a saved inbound bill and the logged-in operator
    // may not see purchase prices: its prices and amounts are not shown.
    bool pricesHidden();

    // Writes the page's header (handler, salesman, party, telephone, address,
    // date, manual number) into every draft line. Throws ConversionError on a bad date.
    void stampHeader(const BillHeader &header);

    // "输入完一行确定". Fills empty price, quantity and amount with "0" in `line`.
    // Returns true when the line was written.
    bool confirmLine(const BillHeader &header, LineFields &line);

    // The customer's remembered price of the batch in `line`, as decimal text.
    std::optional<QString> rememberedPrice(const LineFields &line, const QString &party);

    // The catalogue purchase price of a batch, 0 when it is not in the catalogue.
    double purchasePrice(const BatchKey &key);

    // --- correcting and removing draft lines ---

    // What a double-click loads besides the line: the saved header's note,
    // storage, salesman and manual number, and the first receipt's amount.
    struct SavedBillExtras {
        bool hasHeader = false;
        QString note;
        QString storage;
        QString salesman;
        QString manualNumber;
        std::optional<QString> firstPayment;
    };
    SavedBillExtras savedExtras(const QString &billNumber);

    // True when x_djmxb holds a line of the bill: only price, quantity and amount may change.
    bool isSaved(const QString &billNumber);

    // The "修改" write: header from the page, product data and numbers from the dialog.
    // On an outbound bill a line changed to an expired batch asks first, and a
    // raised quantity or another batch is checked against the stock as a new
    // line is. Throws ConversionError before anything is written; false when
    // refused (said) or declined.
    bool updateLine(qint64 iid, const BillHeader &header, const LineFields &line);

    // "删除一行" after the question. Returns true when the line was removed.
    bool deleteLine(qint64 iid, const QString &spec);

private:
    // Throws InputRefused (said) when the line asks for more than its batch has
    // for this bill; `exceptLine` is the draft line being corrected.
    void checkStock(const BillHeader &header, const LineFields &line, qint64 exceptLine = 0);
    // An expired batch going out (or coming in) only when the user says so; Enter says no.
    bool confirmExpired(const BillHeader &header, const LineFields &line);
    void rememberParty(const BillHeader &header);
    void rememberMaker(const QString &maker);
    void rememberPrice(const BillHeader &header, const LineFields &line, double price);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
};

// A stop with a message for the user; nothing was written.
class InputRefused { };
