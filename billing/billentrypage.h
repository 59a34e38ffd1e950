#pragma once

#include "billfields.h"
#include "draftbill.h"
#include "framepage.h"
#include "savedbills.h"

#include <QHash>
#include <functional>

class LookupField;
class Prompter;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TDemoDM;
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
    // "输入完一行确定"
    void confirmLine();
    // "重填一行"
    void clearLine();
    // Double-click on a draft line: load it into the page, then correct it.
    void loadAndCorrect();
    // "删除一行"
    void deleteLine();
    void setOutbound(bool outbound);
    void refreshTotals();
    // The totals as shown under the grid.
    QString displayedTotalQuantity() const;
    QString displayedTotalAmount() const;
    void setDisplayedTotalAmount(const QString &text);

    // Lookups behind Enter and ">>>".
    void lookupParty();
    void lookupProduct();
    void lookupMaker();
    void pickDate(LookupField *field, QWidget *next);

    // Jobs of other rooms: printing fills these in.
    void setPreviewAction(std::function<void()> action) { m_preview = std::move(action); }
    void setDesignAction(std::function<void()> action) { m_design = std::move(action); }
    // The direct print after saving; false when it failed (the page then keeps the bill).
    void setPrintAfterSaveAction(std::function<bool()> action) { m_printAfterSave = std::move(action); }

    // "保存整张单据"
    void saveBill();
    // "删除整张单据"
    void deleteBill();
    // "前一张单据" / "后一张单据"
    void stepBill(bool next);

    void prepareAfterLogin() override;

    TDemoDM &dm() { return m_dm; }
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildLineGroup();
    QWidget *buildButtons();
    void wireKeyboard();
    void updateAmount();
    // Everything of a line but its price, quantity and amount.
    void setProductFields(const LineFields &line);
    void refillUnits();
    void refillStaff();
    void showError(const QString &message);
    void runSafely(const std::function<void()> &step);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
    DraftBill m_draft;
    SavedBills m_saved;

    LookupField *m_date;     // Edit1
    QLineEdit *m_billNumber; // Edit2
    QLabel *m_partyLabel;
    LookupField *m_party;    // Edit3
    QLineEdit *m_phone;      // Edit4
    QLineEdit *m_address;    // Edit5
    QComboBox *m_handler;    // ComboBox2
    QComboBox *m_salesman;   // ComboBox4
    QComboBox *m_storage;    // ComboBox5
    QLineEdit *m_note;       // Edit51
    QLineEdit *m_paid;       // Edit57
    QLineEdit *m_manual;     // Edit74
    QRadioButton *m_outbound; // rrb7
    QRadioButton *m_inbound;  // rrb8

    LookupField *m_spec;     // Edit6
    QLineEdit *m_name;       // Edit7
    QComboBox *m_unit;       // ComboBox1
    QLineEdit *m_price;      // Edit8
    QLineEdit *m_quantity;   // Edit9
    QLineEdit *m_amount;     // Edit10
    LookupField *m_maker;    // Edit32
    QLineEdit *m_batch;      // Edit36
    LookupField *m_production; // Edit73
    LookupField *m_expiry;   // Edit37
    QComboBox *m_approval;   // ComboBox6
    QLineEdit *m_dosage;     // Edit33, hidden
    QPushButton *m_confirm;

    QTableView *m_grid;
    QLabel *m_totalQuantity;
    QLabel *m_totalAmount;
    qint64 m_rememberedIid = 0;

    QHash<QObject *, std::function<void()>> m_enter;
    std::function<void()> m_preview;
    std::function<void()> m_design;
    std::function<bool()> m_printAfterSave;
};
