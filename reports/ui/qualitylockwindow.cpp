/*
 * Lets the user lock a product batch against outbound use, list the locks, unlock one and go on to
 * its recall. LockListView is a ListPage over the shared dm.qzlsd dataset, and its filters feed
 * QualityLock::openList. QualityLockWindow hosts that view in a modal dialog and wires its buttons
 * to lockNew, unlockCurrent and recallCurrent. Each action that changes data runs inside
 * runGuarded and, when that reports success, calls query again so the grid shows the new state.
 * LockDialog is run modally through ModalRunner, and its confirm calls QualityLock::lock.
 */
#include "qualitylockwindow.h"

#include "gridexport.h"
#include "guarded.h"
#include "listpage.h"
#include "namedquery.h"
#include "prompter.h"
#include "recallwindow.h"
#include "seams.h"
#include "tdemodm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

bool LockDialog::lock(TDemoDM &dm, Prompter &prompter, const QualityLock::Batch &batch, QWidget *parent)
{
    // The dialog lives on the stack, so it is destroyed when this call returns; only the
    // accepted-or-not result reaches the caller.
    LockDialog dialog(dm, prompter, batch, parent);
    return ModalRunner::instance().run(dialog) == QDialog::Accepted;
}

LockDialog::LockDialog(TDemoDM &dm, Prompter &prompter, const QualityLock::Batch &batch, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("LockDialog"));
    setWindowTitle(QStringLiteral("质量锁定"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    // Builds one labelled line edit and makes the label its buddy, so the "&M"-style mnemonic in
    // each label moves focus to that edit.
    const auto field = [&](const QString &label, const char *name, const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        auto *l = new QLabel(label, this);
        l->setBuddy(edit);
        form->addRow(l, edit);
        return edit;
    };
    m_name = field(QStringLiteral("商品名称(&M)"), "edName", batch.spmc);
    m_spec = field(QStringLiteral("规格型号(&G)"), "edSpec", batch.xhgg);
    m_batch = field(QStringLiteral("批号(&P)"), "edBatch", batch.ph);
    m_reason = new QComboBox(this);
    m_reason->setObjectName(QStringLiteral("cbReason"));
    m_reason->addItems(QualityLock::reasons());
    auto *reason = new QLabel(QStringLiteral("锁定原因(&Y)"), this);
    reason->setBuddy(m_reason);
    form->addRow(reason, m_reason);
    m_note = field(QStringLiteral("说明(&S)"), "edNote", QString());
    auto *hint = new QLabel(QStringLiteral("锁定后，该批号在所有出库单上都不能确定和保存，直到解锁。"), this);
    hint->setStyleSheet(QStringLiteral("color:#d00000"));
    layout->addWidget(hint);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("锁定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // OK goes to confirm rather than straight to accept, so the dialog stays open when locking
    // fails.
    connect(ok, &QPushButton::clicked, this, &LockDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, sizeHint().height());
}

void LockDialog::confirm()
{
    // Name, spec and batch are trimmed so stray spaces typed or carried over from a row do not
    // make a different batch key. The reason and note are passed as they are.
    const QualityLock::Batch batch { m_name->text().trimmed(), m_spec->text().trimmed(), m_batch->text().trimmed() };
    // accept runs only when runGuarded reports that the lock call finished, so a failed lock
    // leaves the dialog open with its fields intact.
    if (runGuarded(m_prompter, [&] { QualityLock::lock(m_dm, batch, m_reason->currentText(), m_note->text()); }))
        accept();
}

class LockListView : public ListPage {
public:
    LockListView(TDemoDM &dm, Prompter &prompter, QWidget *parent)
        : ListPage(QStringLiteral("质量锁定"), *dm.qzlsd, prompter, parent)
    {
        conditionsGroup()->setTitle(QStringLiteral("查询条件"));
        m_name = addTextField(QStringLiteral("商品名称"), "edName", 0, 0);
        m_batch = addTextField(QStringLiteral("批号"), "edBatch", 0, 2);
        m_lockedOnly = new QCheckBox(QStringLiteral("只列出锁定中的批号"), conditionsGroup());
        m_lockedOnly->setObjectName(QStringLiteral("cbLockedOnly"));
        // The filter starts checked, so the first query when the window opens lists only batches
        // that are still locked.
        m_lockedOnly->setChecked(true);
        addField(QString(), m_lockedOnly, 1, 0);
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        setColumns({ { QStringLiteral("spmc"), QStringLiteral("商品名称") }, { QStringLiteral("xhgg"), QStringLiteral("规格型号") },
            { QStringLiteral("ph"), QStringLiteral("批号") }, { QStringLiteral("zt"), QStringLiteral("状态") },
            { QStringLiteral("yy"), QStringLiteral("锁定原因") }, { QStringLiteral("bz"), QStringLiteral("说明") },
            { QStringLiteral("sdr"), QStringLiteral("锁定人") }, { QStringLiteral("sdrq"), QStringLiteral("锁定日期") },
            { QStringLiteral("jsr"), QStringLiteral("解锁人") }, { QStringLiteral("jsrq"), QStringLiteral("解锁日期") },
            { QStringLiteral("jsbz"), QStringLiteral("解锁说明") } });
    }

    bool query()
    {
        // runQuery wraps the open. Its bool result is what QualityLockWindow::query returns.
        return runQuery([this] { QualityLock::openList(list(), m_lockedOnly->isChecked(), m_name->text(), m_batch->text()); });
    }

    // The spec is left empty because the filters have no spec field. Only the typed product and
    // batch carry over into the lock dialog.
    QualityLock::Batch typed() const { return { m_name->text().trimmed(), QString(), m_batch->text().trimmed() }; }

    using ListPage::addButton;
    using ListPage::exportWith;

private:
    QLineEdit *m_name;
    QLineEdit *m_batch;
    QCheckBox *m_lockedOnly;
};

void QualityLockWindow::open(TDemoDM &dm, Prompter &prompter, QWidget *parent)
{
    QualityLockWindow window(dm, prompter, parent);
    // The window is modal and local, so its destructor, and with it closeList, runs when the user
    // leaves it.
    ModalRunner::instance().run(window);
}

QualityLockWindow::QualityLockWindow(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("QualityLockWindow"));
    setWindowTitle(QStringLiteral("质量锁定与召回"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    m_list = new LockListView(dm, prompter, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    m_list->addButton(QStringLiteral("锁定…"), "btnLock", [this] { lockNew(); });
    m_list->addButton(QStringLiteral("解锁"), "btnUnlock", [this] { unlockCurrent(); });
    m_list->addButton(QStringLiteral("召回"), "btnRecall", [this] { recallCurrent(); });
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    // Runs the first query as soon as the buttons exist, so the window opens already filled.
    query();
}

QualityLockWindow::~QualityLockWindow()
{
    // The list shares the dataset dm.qzlsd with the rest of the program, so it is closed here when
    // the window goes away.
    m_list->closeList();
}

bool QualityLockWindow::query()
{
    return m_list->query();
}

void QualityLockWindow::lockNew()
{
    // Re-queries only when the dialog reports that the batch was locked. A cancelled dialog leaves
    // the grid as it was.
    if (LockDialog::lock(m_dm, m_prompter, m_list->typed(), this))
        query();
}

void QualityLockWindow::unlockCurrent()
{
    // With an empty grid there is no current record to read, so the button does nothing.
    if (!m_list->hasRows())
        return;
    const QSqlRecord row = m_list->currentRecord();
    const QualityLock::Batch batch = QualityLock::Batch::fromRecord(row);
    // Only rows whose zt equals QualityLock::kLocked can be unlocked. Any other state gets an
    // information message and stops here.
    if (row.value(QStringLiteral("zt")).toString() != QualityLock::kLocked) {
        m_prompter.info(QStringLiteral("批号%1已经解锁。").arg(batch.ph));
        return;
    }
    if (!m_prompter.ask(QStringLiteral("确定要解除批号%1（%2 %3）的质量锁定吗？").arg(batch.ph, batch.spmc, batch.xhgg)))
        return;
    // The unlock is called with an empty note. The grid is read again only when the call succeeds.
    if (runGuarded(m_prompter, [&] { QualityLock::unlock(m_dm, batch, QString()); }))
        query();
}

void QualityLockWindow::recallCurrent()
{
    if (!m_list->hasRows())
        return;
    // The recall window runs modally. The list is re-queried after it closes because the recall
    // may have changed the rows.
    RecallWindow::openFor(m_dm, m_prompter, QualityLock::Batch::fromRecord(m_list->currentRecord()), this);
    query();
}
