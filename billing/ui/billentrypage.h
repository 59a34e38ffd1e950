#pragma once

#include "billfields.h"
#include "draftbill.h"
#include "framepage.h"
#include "keptdraft.h"
#include "savedbills.h"
#include "udi.h"

#include <QHash>
#include <functional>

class BatchCarry;
class DateField;
class LookupField;
class Prompter;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSqlRecord;
class QTableView;
class TDemoDM;
class TotalsBar;
class TGlobal;

// "入库/销售出库单录入": the header, one line at a time into the draft, the
// draft grid with its totals, and the bill buttons.
class BillEntryPage : public FramePage {
    Q_OBJECT
public:
    BillEntryPage(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent = nullptr);

    // The page's texts as the operations read them.
    BillHeader header() const;
    LineFields line() const;
    void setLine(const LineFields &line);

    // "新增一张单据"
    void newBill();
    // The handler and salesman lists from the staff table (and staffNamesChanged).
    void refillStaff();
    // The approval-number list from its table, keeping what is typed there.
    void refillApprovals();
    // "输入完一行确定"
    void confirmLine();
    // "重填一行"
    void clearLine();
    // Empties the line's fields (product, numbers, maker, batch, production date).
    void emptyLineFields();
    // Double-click on a draft line: load it into the page, then correct it.
    void loadAndCorrect();
    // "删除一行"
    void deleteLine();
    void setOutbound(bool outbound);
    void refreshTotals();
    // The totals as shown under the grid.
    DraftBill::Totals displayedTotals() const;

    // Lookups behind Enter and ">>>".
    void lookupParty();
    void lookupProduct();
    void lookupMaker();

    // A scan of a box's UDI barcode (Enter at its end in any line field): the
    // product of its identifier, the batch and dates, the price as the
    // product lookup offers it; the focus goes to "数量". An identifier not yet
    // known is linked once to the product chosen in the product picker.
    // Stock and expiry are checked when the line is confirmed, as for a typed line.
    void takeScan(const QString &scanned);

    // Jobs of other rooms: printing fills these in. The page hands them the
    // header and the totals it shows; they print the draft's lines.
    // The preview fills the print tables and shows them; false when it stopped before.
    using DraftPrint = std::function<bool(const BillHeader &, const DraftBill::Totals &)>;
    void setPreviewAction(DraftPrint action) { m_preview = std::move(action); }
    void setDesignAction(std::function<void()> action) { m_design = std::move(action); }
    // The direct print after saving; false when it failed (the page then keeps the bill).
    void setPrintAfterSaveAction(DraftPrint action) { m_printAfterSave = std::move(action); }

    // "打印预览": the draft's bill, or, while the page holds the next bill still
    // empty, the bill just saved (through the saved-bill preview).
    void preview();
    void setSavedPreviewAction(std::function<void(const QString &billNumber)> action)
    {
        m_savedPreview = std::move(action);
    }
    // "随货同行单" of the saved bill on the page, or of the bill just saved
    // while the page holds the next one, still empty.
    using GoodsNotePrint = std::function<void(const QString &billNumber)>;
    void setGoodsNoteAction(GoodsNotePrint action) { m_goodsNote = std::move(action); }
    void goodsNote();

    // Shows a saved bill for correction ("修改" of the detail query): a new bill
    // whose draft is the saved bill's lines, the header from `line` (one line of
    // that bill) and from the saved header, the first receipt as paid amount.
    void showSavedBill(const QSqlRecord &line);

    // "保存整张单据"
    void saveBill();
    // "删除整张单据"
    void deleteBill();
    // "前一张单据" / "后一张单据"
    void stepBill(bool next);

    // Start-up: a new bill, or the bill left unsaved at the last closing.
    void prepareAfterLogin() override;
    // A bill typed in and not saved stays in the draft for the next start.
    QString closingNote() override;
    // The lines of a bill typed in and not saved (0 when none, or a saved bill is shown).
    int unsavedLines();

    TDemoDM &dm() { return m_dm; }
    const SavedBills &savedBills() const { return m_saved; }
    DraftBill &draft() { return m_draft; }
    QTableView *grid() const { return m_grid; }
    // The draft line last clicked in the grid (0 when none).
    qint64 rememberedLine() const { return m_rememberedIid; }
    // Reopens the draft grid and puts its cursor on the last line, or on `iid`.
    void reopenDraft(qint64 iid = 0);
    // Header fields other operations fill (browse, save).
    void setHeaderTexts(const BillHeader &header);

signals:
    // The operator names were re-read: the salesman lists of other pages follow.
    void staffNamesChanged(const QStringList &names);
    // A bill was saved under `number` (another workstation may have moved it on).
    void billSaved(const QString &number);
    // The bill left unsaved at the last closing is back on the page.
    void draftResumed(const QString &number, int lines);
    // What the user should read about the line just confirmed (a batch near its expiry).
    void lineNote(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildLineGroup();
    QWidget *buildButtons();
    void wireKeyboard();
    void updateAmount();
    // Enter in "数量": on to "金额", or with quick entry on, confirm the line
    // or go to the first required field still empty.
    void quantityEntered();
    // Everything of a line but its price, quantity and amount.
    void setProductFields(const LineFields &line);
    // The batch of a line without its product: maker, form, batch, dates, approval.
    void setBatchFields(const LineFields &line);
    // What a bill line tells of its bill: date, party, phone, address, handler,
    // salesman, storage, and the bill type when the line has one.
    void showLineHeader(const QSqlRecord &line);
    // The saved header's note, storage, salesman and manual number, and the
    // first receipt as paid amount, each only where the bill has it.
    void showSavedExtras(const DraftBill::SavedBillExtras &extras);
    void clearZeroNumbers();
    // Shows the kept draft as the bill being typed: its number, its header as
    // last confirmed, its lines and totals; the line fields empty.
    // With what was kept beside it: its paid amount, note and origin.
    // The draft holds saved bill `billNumber` as copied, and `kept` its paid amount and note as saved.
    bool isUnchangedCopy(const QString &billNumber, const KeptDraft &kept);
    void resumeDraft(const DraftBill::Unsaved &kept, const std::optional<KeptDraft> &extras);
    // The draft was just copied from a saved bill: how it stands now (closing keeps it only when changed).
    void rememberCopy();
    void refillUnits();
    // The product picker over the catalogue for an identifier not yet known;
    // the chosen product keeps it from then on.
    std::optional<Udi::Product> linkIdentifier(const QString &gtin);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
    DraftBill m_draft;
    SavedBills m_saved;

    // The fields; their object names are in entryfields.h.
    DateField *m_date;
    QLineEdit *m_billNumber;
    QLabel *m_partyLabel;
    LookupField *m_party;
    QLineEdit *m_phone;
    QLineEdit *m_address;
    QComboBox *m_handler;
    QComboBox *m_salesman;
    QComboBox *m_storage;
    QLineEdit *m_note;
    QLineEdit *m_paid;
    QLineEdit *m_manual;
    QRadioButton *m_outbound;
    QRadioButton *m_inbound;

    LookupField *m_spec;
    QLineEdit *m_name;
    QComboBox *m_unit;
    QLineEdit *m_price;
    QLineEdit *m_quantity;
    QLineEdit *m_amount;
    LookupField *m_maker;
    QLineEdit *m_batch;
    DateField *m_production;
    DateField *m_expiry;
    QComboBox *m_approval;
    QLineEdit *m_dosage; // hidden
    QPushButton *m_confirm;
    BatchCarry *m_carry;

    QTableView *m_grid;
    TotalsBar *m_totals;
    qint64 m_rememberedIid = 0;
    struct Copied {
        QByteArray lines;
        QString paid;
        QString note;
    };
    std::optional<Copied> m_copied;

    QHash<QObject *, std::function<void()>> m_enter;
    DraftPrint m_preview;
    std::function<void()> m_design;
    DraftPrint m_printAfterSave;
    GoodsNotePrint m_goodsNote;
    std::function<void(const QString &)> m_savedPreview;
};
