/*
 * Runs the recall of one batch: the customers who received it, the contacts recorded with them,
 * and the recall's closing, plus the list of every recall. RecallWindow puts a RecallCustomersView
 * over dm.qzhkh above a contacts grid bound to dm.qzhlx. Its query refreshes both, and the
 * recall's state decides whether the contact and close buttons are enabled. ContactDialog records
 * one contact through Recall::addContact. RecallListWindow lists recalls through RecallListView
 * over dm.qzh and opens one through RecallWindow::show. Each window is modal, and after a nested
 * window or dialog returns, the caller queries again.
 */
#include "recallwindow.h"

#include "datefield.h"
#include "gridcolumns.h"
#include "gridexport.h"
#include "gridprint.h"
#include "guarded.h"
#include "listpage.h"
#include "namedquery.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

bool ContactDialog::record(TDemoDM &dm, Prompter &prompter, qint64 recall, const QString &customer, QWidget *parent)
{
    // The dialog is local to this call. The caller only learns whether it was accepted, that is
    // whether the contact was stored.
    ContactDialog dialog(dm, prompter, recall, customer, parent);
    return ModalRunner::instance().run(dialog) == QDialog::Accepted;
}

ContactDialog::ContactDialog(TDemoDM &dm, Prompter &prompter, qint64 recall, const QString &customer, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_recall(recall)
    , m_customer(customer)
{
    setObjectName(QStringLiteral("ContactDialog"));
    setWindowTitle(QStringLiteral("登记召回联系"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    const auto addRow = [&](const QString &text, QWidget *field, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        form->addRow(label, field);
    };
    // The customer comes from the current row of the recall window and is shown read-only, so a
    // contact is always tied to the customer it was opened for.
    auto *party = new QLineEdit(customer, this);
    party->setObjectName(QStringLiteral("edCustomer"));
    party->setReadOnly(true);
    addRow(QStringLiteral("购货单位(&K)"), party, party);
    m_date = new DateField(QStringLiteral("edDate"), this);
    // The date starts at today in TextConv's date text form, the same form m_date->text() hands to
    // the contact.
    m_date->setText(TextConv::dateText(QDate::currentDate()));
    addRow(QStringLiteral("日期(&D)"), m_date, m_date->edit());
    m_way = new QComboBox(this);
    m_way->setObjectName(QStringLiteral("cbWay"));
    // The combo is editable, so a way not in Recall::ways() can be typed and is stored as
    // currentText.
    m_way->setEditable(true);
    m_way->addItems(Recall::ways());
    addRow(QStringLiteral("方式(&F)"), m_way, m_way);
    m_result = new QLineEdit(this);
    m_result->setObjectName(QStringLiteral("edResult"));
    m_result->setPlaceholderText(QStringLiteral("例如：已通知停用，剩余10支待退回"));
    addRow(QStringLiteral("结果(&J)"), m_result, m_result);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &ContactDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, sizeHint().height());
}

void ContactDialog::confirm()
{
    const Recall::Contact c { m_customer, m_date->text(), m_way->currentText(), m_result->text() };
    // accept runs only when runGuarded reports that addContact finished. On failure the dialog
    // stays open with the entered values.
    if (runGuarded(m_prompter, [&] { Recall::addContact(m_dm, m_recall, c); }))
        accept();
}

class RecallCustomersView : public ListPage {
public:
    RecallCustomersView(TDemoDM &dm, Prompter &prompter, const Recall::Record &recall, QWidget *parent)
        : ListPage(QStringLiteral("召回"), *dm.qzhkh, prompter, parent)
        , m_dm(dm)
        , m_recall(recall)
    {
        conditionsGroup()->setTitle(QStringLiteral("召回批号"));
        // The header line shows the batch text and who opened the recall and when. It is built
        // once from the recall copy given to the constructor.
        QLabel *batch = addNote(QStringLiteral("%1　发起：%2 %3").arg(recall.batch.text(), recall.openedBy, recall.openedOn),
            QString(), 0, 0, 4, true);
        batch->setObjectName(QStringLiteral("lblBatch"));
        placeButtonsBelow(5);
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        setGridGroup(QStringLiteral("收到该批号的购货单位（批号追溯中的出库行）"));
        setColumns({ { QStringLiteral("khmc"), QStringLiteral("购货单位") }, { QStringLiteral("khdh"), QStringLiteral("电话") },
            { QStringLiteral("khdz"), QStringLiteral("地址") }, { QStringLiteral("sl"), QStringLiteral("数量") },
            { QStringLiteral("dw"), QStringLiteral("单位") }, { QStringLiteral("drq"), QStringLiteral("出库日期") },
            { QStringLiteral("djh"), QStringLiteral("出库单号") }, { QStringLiteral("lxcs"), QStringLiteral("联系次数") },
            { QStringLiteral("zhjg"), QStringLiteral("最近结果") }, { QStringLiteral("yxrq"), QStringLiteral("有效期") },
            { QStringLiteral("zt"), QStringLiteral("状态") } });
        setTotals({ { QStringLiteral("出库数量"), QStringLiteral("lblOut") }, { QStringLiteral("购货单位数"), QStringLiteral("lblCustomers") },
            { QStringLiteral("已联系单位数"), QStringLiteral("lblContacted") } });
    }

    bool query()
    {
        // The customer grid and the three totals are read inside one runQuery, so a failure in
        // either makes query return false.
        return runQuery([this] {
            Recall::openCustomers(list(), m_recall.batch, m_recall.iid);
            // All three figures come from one row. expr1001 sums the outbound quantity of the
            // batch, matched on batch number, product name and spec. expr1002 counts the distinct
            // customers in those lines. expr1003 counts the distinct customers with at least one
            // contact under this recall id.
            SqlStatement sums = m_dm.statement(QStringLiteral(
                "select sum(m.sl) as expr1001, count(distinct m.khmc) as expr1002,"
                " (select count(distinct l.khmc) from x_zhlx l where l.zhid= :zhid) as expr1003"
                " from x_djmxb m where m.djlx='出库单' and m.ph= :ph and m.spmc= :spmc and m.xhgg= :xhgg"));
            sums.bind(QStringLiteral("zhid"), m_recall.iid)
                .bind(QStringLiteral("ph"), m_recall.batch.ph)
                .bind(QStringLiteral("spmc"), m_recall.batch.spmc)
                .bind(QStringLiteral("xhgg"), m_recall.batch.xhgg);
            // Each figure is shown as a plain sum, in the same order as the setTotals labels, so
            // totals() index 0 to 2 match expr1001 to expr1003.
            showSums(sums, { Figure::Sum, Figure::Sum, Figure::Sum });
        });
    }

    QString footer() const
    {
        // Builds the print footer from the three totals shown on the page, so it matches the last
        // query.
        return QStringLiteral("出库数量 %1　购货单位 %2 个　已联系 %3 个")
            .arg(totals()->value(0), totals()->value(1), totals()->value(2));
    }

    using ListPage::addBelow;
    using ListPage::addButton;
    using ListPage::exportWith;

private:
    TDemoDM &m_dm;
    // A copy of the recall, kept for the filters and the header. The window changes its own copy
    // when the recall is closed.
    Recall::Record m_recall;
};

void RecallWindow::openFor(TDemoDM &dm, Prompter &prompter, const QualityLock::Batch &batch, QWidget *parent)
{
    std::optional<Recall::Record> recall;
    // Looks up the open recall and, if there is none, asks before opening one. If the user
    // declines or a call fails, recall stays empty and no window is shown.
    runGuarded(prompter, [&] {
        recall = Recall::openOf(dm, batch);
        if (recall)
            return;
        if (!prompter.ask(QStringLiteral("批号%1（%2 %3）没有进行中的召回，确定要发起召回吗？").arg(batch.ph, batch.spmc, batch.xhgg)))
            return;
        recall = Recall::open(dm, batch);
    });
    if (!recall)
        return;
    RecallWindow window(dm, prompter, *recall, parent);
    ModalRunner::instance().run(window);
}

void RecallWindow::show(TDemoDM &dm, Prompter &prompter, qint64 iid, QWidget *parent)
{
    std::optional<Recall::Record> recall;
    // A failed lookup leaves recall empty, and the window is then not opened.
    runGuarded(prompter, [&] { recall = Recall::byId(dm, iid); });
    if (!recall)
        return;
    RecallWindow window(dm, prompter, *recall, parent);
    ModalRunner::instance().run(window);
}

RecallWindow::RecallWindow(TDemoDM &dm, Prompter &prompter, const Recall::Record &recall, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_recall(recall)
{
    setObjectName(QStringLiteral("RecallWindow"));
    setWindowTitle(QStringLiteral("召回 - 批号%1").arg(recall.batch.ph));
    resize(1200, 700);
    auto *layout = new QVBoxLayout(this);
    m_list = new RecallCustomersView(dm, prompter, recall, this);
    layout->addWidget(m_list);
    auto *contacts = new QGroupBox(this);
    contacts->setObjectName(QStringLiteral("grpContacts"));
    m_state = contacts;
    auto *contactsLayout = new QVBoxLayout(contacts);
    m_contacts = new QTableView(contacts);
    m_contacts->setObjectName(QStringLiteral("gridContacts"));
    // The contacts grid shows the shared dm.qzhlx dataset directly. Recall::openContacts refills
    // it in query.
    m_contacts->setModel(dm.qzhlx);
    prepareResultGrid(m_contacts);
    setGridColumns(m_contacts, { { QStringLiteral("khmc"), QStringLiteral("购货单位") }, { QStringLiteral("lxrq"), QStringLiteral("日期") },
        { QStringLiteral("fs"), QStringLiteral("方式") }, { QStringLiteral("jg"), QStringLiteral("结果") },
        { QStringLiteral("czy"), QStringLiteral("登记人") } });
    contactsLayout->addWidget(m_contacts);
    // The contacts group goes below the customer grid with stretch factor 1.
    m_list->addBelow(contacts, 1);
    m_list->addButton(QStringLiteral("登记联系…"), "btnContact", [this] { recordContact(); });
    m_list->addButton(QStringLiteral("关闭召回"), "btnClose", [this] { closeRecall(); });
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("打印"), "btnPrint", [this] { print(); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    // showState finds the contact and close buttons by object name, so it has to run after the
    // addButton calls above; earlier there would be nothing to enable or disable.
    showState();
    query();
}

RecallWindow::~RecallWindow()
{
    m_list->closeList();
    // Both shared datasets this window filled are closed when it goes away: the customer list and
    // the contacts.
    m_dm.qzhlx->close();
}

void RecallWindow::showState()
{
    // Only the state kOpen allows new contacts and closing. For any other state both buttons are
    // disabled and the title says the recall can only be viewed.
    const bool open = m_recall.state == Recall::kOpen;
    m_state->setTitle(open ? QStringLiteral("联系记录（召回进行中：选中购货单位后点“登记联系…”记录每次联系，全部处理完后点“关闭召回”）")
                           : QStringLiteral("联系记录（召回已关闭，只能查看）"));
    for (const char *name : { "btnContact", "btnClose" }) {
        if (auto *b = findChild<QPushButton *>(QLatin1String(name)))
            b->setEnabled(open);
    }
}

bool RecallWindow::query()
{
    // The customer list is read first. The contacts are read under their own guard even when the
    // list failed, and the result returned reflects the customer list only.
    const bool listed = m_list->query();
    runGuarded(m_prompter, [this] {
        Recall::openContacts(*m_dm.qzhlx, m_recall.iid);
        m_contacts->resizeColumnsToContents();
    });
    return listed;
}

void RecallWindow::recordContact()
{
    if (!m_list->hasRows())
        return;
    // The contact is recorded for the current row's khmc, the customer name shown in the grid.
    const QString customer = m_list->currentRecord().value(QStringLiteral("khmc")).toString();
    if (ContactDialog::record(m_dm, m_prompter, m_recall.iid, customer, this))
        query();
}

void RecallWindow::closeRecall()
{
    if (!m_prompter.ask(QStringLiteral("确定要关闭批号%1的召回吗？关闭后不能再登记联系。").arg(m_recall.batch.ph)))
        return;
    // A failed close returns before the local state changes, so the buttons stay as they were.
    if (!runGuarded(m_prompter, [this] { Recall::close(m_dm, m_recall.iid, QString()); }))
        return;
    // The window's copy of the recall is marked closed by hand rather than read back, and
    // showState then disables the contact and close buttons.
    m_recall.state = Recall::kClosed;
    showState();
    query();
}

void RecallWindow::print()
{
    // Printing needs rows. The subtitle is the batch text and the footer repeats the current
    // totals.
    if (m_list->hasRows())
        GridPrint::preview(m_list->grid(), QStringLiteral("召回通知单位清单"), m_recall.batch.text(), m_list->footer());
}

class RecallListView : public ListPage {
public:
    RecallListView(TDemoDM &dm, Prompter &prompter, QWidget *parent)
        : ListPage(QStringLiteral("召回记录"), *dm.qzh, prompter, parent)
    {
        conditionsGroup()->setTitle(QStringLiteral("查询条件"));
        // Unlike the lock list's filter, this box starts unchecked, so the first query lists every
        // recall.
        m_openOnly = new QCheckBox(QStringLiteral("只列出进行中的召回"), conditionsGroup());
        m_openOnly->setObjectName(QStringLiteral("cbOpenOnly"));
        addField(QString(), m_openOnly, 0, 0);
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        setColumns({ { QStringLiteral("spmc"), QStringLiteral("商品名称") }, { QStringLiteral("xhgg"), QStringLiteral("规格型号") },
            { QStringLiteral("ph"), QStringLiteral("批号") }, { QStringLiteral("zt"), QStringLiteral("状态") },
            { QStringLiteral("fqr"), QStringLiteral("发起人") }, { QStringLiteral("fqrq"), QStringLiteral("发起日期") },
            { QStringLiteral("lxcs"), QStringLiteral("联系记录数") }, { QStringLiteral("gbr"), QStringLiteral("关闭人") },
            { QStringLiteral("gbrq"), QStringLiteral("关闭日期") } });
    }

    bool query()
    {
        return runQuery([this] { Recall::openRecalls(list(), m_openOnly->isChecked()); });
    }

    using ListPage::addButton;
    using ListPage::exportWith;

private:
    QCheckBox *m_openOnly;
};

void RecallListWindow::open(TDemoDM &dm, Prompter &prompter, QWidget *parent)
{
    RecallListWindow window(dm, prompter, parent);
    ModalRunner::instance().run(window);
}

RecallListWindow::RecallListWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("RecallListWindow"));
    setWindowTitle(QStringLiteral("召回记录"));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);
    m_list = new RecallListView(dm, prompter, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    m_list->addButton(QStringLiteral("打开"), "btnOpen", [this] { openCurrent(); });
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    // A double click on the grid does the same as the open button.
    connect(m_list->grid(), &QTableView::doubleClicked, this, [this] { openCurrent(); });
    query();
}

RecallListWindow::~RecallListWindow()
{
    m_list->closeList();
}

bool RecallListWindow::query()
{
    return m_list->query();
}

void RecallListWindow::openCurrent()
{
    if (!m_list->hasRows())
        return;
    // Opens the recall by the iid of the current row. The list is re-queried afterwards because
    // the recall's state and contact count may have changed.
    RecallWindow::show(m_dm, m_prompter, m_list->currentRecord().value(QStringLiteral("iid")).toLongLong(), this);
    query();
}
