/*
 * Builds the operation-log page: filter fields, a grid over the data module's qczrz query, a
 * chain-head label and an integrity line, plus a static entry point that opens the page in a modal
 * window. query() turns the filled fields into one where clause that serves both the grid's select
 * and a count statement, so the total is counted under the same conditions as the list. check()
 * asks LogWitness for a verdict against the backup folder and reads the log's head. pageShown()
 * runs both, and open() calls it before the window is shown, so the page opens filled.
 */
#include "operationlogpage.h"

#include "datefield.h"
#include "listconditions.h"
#include "logwitness.h"
#include "namedquery.h"
#include "operationlog.h"
#include "operatorrights.h"
#include "prompter.h"
#include "seams.h"
#include "tdemodm.h"

#include <QComboBox>
#include <QHash>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

// The base page lists through the data module's own qczrz query, so that query outlives this page
// and open() closes it after the window is gone.
OperationLogPage::OperationLogPage(TDemoDM &dm, Prompter &prompter, const Exporter &exporter, QWidget *parent)
    : ListPage(QStringLiteral("操作日志"), *dm.qczrz, prompter, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("OperationLogPage"));
    // The last two numbers are row and column in the filter grid: from and to share row 0,
    // operator and action row 1, bill number and the head label row 2, and the integrity line row
    // 3 across four columns.
    m_from = addDateField(QStringLiteral("日期从"), "edLogFrom", 0, 0);
    m_to = addDateField(QStringLiteral("到"), "edLogTo", 0, 2);
    m_from->setNext(m_to->edit());
    m_operator = addTextField(QStringLiteral("操作员编号"), "edLogOperator", 1, 0);
    m_action = addComboField(QStringLiteral("操作"), "cbLogAction", 1, 2);
    // QComboBox makes the first item added the current one, so the action filter starts on this
    // blank entry.
    m_action->addItem(QString());
    m_action->addItems(OperationLog::actions());
    m_billNumber = addTextField(QStringLiteral("单据号"), "edLogBill", 2, 0);
    m_integrity = addNote(QString(), QStringLiteral("#d00000"), 3, 0, 4, true);
    m_integrity->setObjectName(QStringLiteral("lblLogIntegrity"));
    m_head = addNote(QString(), QStringLiteral("#303030"), 2, 2, 2, false);
    m_head->setObjectName(QStringLiteral("lblLogHead"));
    addButton(QStringLiteral("查询"), "btnLogQuery", [this] { query(); });
    addButton(QStringLiteral("检查日志"), "btnLogCheck", [this] { check(); });
    // The button's lambda takes its own copy of the exporter, because the reference parameter does
    // not outlive the constructor.
    if (exporter)
        addButton(QStringLiteral("导出到Excel"), "btnLogExport", [this, exporter] { exportWith(exporter); });
    grid()->setObjectName(QStringLiteral("gridLog"));
    // The keys are the columns of the select in query(), in the same order.
    setColumns({ { QStringLiteral("xh"), QStringLiteral("序号") }, { QStringLiteral("sj"), QStringLiteral("时间") },
        { QStringLiteral("czy"), QStringLiteral("操作员") }, { QStringLiteral("czyxm"), QStringLiteral("姓名") },
        { QStringLiteral("gzz"), QStringLiteral("工作站") }, { QStringLiteral("dz"), QStringLiteral("操作") },
        { QStringLiteral("djh"), QStringLiteral("单据号") }, { QStringLiteral("nr"), QStringLiteral("内容") } });
    setTotals({ { QStringLiteral("日志条数"), QStringLiteral("lblLogCount") } });
    DateField::setPeriod(m_from, m_to, 30);
}

bool OperationLogPage::query()
{
    // A base condition that every row meets, so each later condition can begin with " and ".
    ListConditions c(QStringLiteral(" where xh> :xh0 "));
    return runQuery([&] {
        // Binds xh0 to 0 without adding any SQL text; the text is already in the base condition.
        c.add(QString(), "xh0", 0);
        // Compares only the first ten characters of the time, its date part: for a stored time of
        // 2026-01-01 08:00:00 that is 2026-01-01.
        c.addDate(QStringLiteral(" and substr(sj,1,10)>= :rq0 "), "rq0", m_from->text());
        c.addDate(QStringLiteral(" and substr(sj,1,10)<= :rq1 "), "rq1", m_to->text());
        c.addEqual(QStringLiteral(" and czy= :czy "), "czy", m_operator->text().trimmed());
        c.addEqual(QStringLiteral(" and dz= :dz "), "dz", m_action->currentText());
        c.addStart(QStringLiteral(" and djh like :djh "), { "djh" }, m_billNumber->text().trimmed());
        // Newest entries first, because xh grows with each entry.
        list().setSql(QStringLiteral("select xh, sj, czy, czyxm, gzz, dz, djh, nr from x_czrz") + c.sql()
            + QStringLiteral(" order by xh desc"));
        c.bindTo(list());
        list().open();
        // The count takes the same where text and, through bindTo, the same values as the list.
        SqlStatement sums = m_dm.statement(QStringLiteral("select count(*) as expr1001 from x_czrz") + c.sql());
        c.bindTo(sums);
        showSums(sums, { Figure::Sum });
    });
}

QString OperationLogPage::check()
{
    LogWitness::Verdict verdict;
    OperationLog::Head head;
    // If the guarded work fails, both labels keep their previous text and the caller gets an empty
    // string.
    if (!run([&] {
            verdict = LogWitness::check(m_dm, m_backupFolder);
            head = OperationLog::head(m_dm);
        }))
        return {};
    // A head number of 0 means the log has no entries, so no hash is shown.
    m_head->setText(head.number == 0 ? QStringLiteral("链头：无日志")
                                     : QStringLiteral("链头：第%1条 %2").arg(head.number).arg(OperationLog::shortHash(head)));
    m_integrity->setText(verdict.text);
    // Built once for the whole program; a level missing from the table gets an empty QString from
    // value(), which clears any earlier colour.
    static const QHash<LogWitness::Verdict::Level, QString> colour {
        { LogWitness::Verdict::Level::Good, QStringLiteral("color:#007000") },
        { LogWitness::Verdict::Level::Doubtful, QStringLiteral("color:#b07000") },
        { LogWitness::Verdict::Level::Broken, QStringLiteral("color:#d00000") },
    };
    m_integrity->setStyleSheet(colour.value(verdict.level));
    return verdict.text;
}

void OperationLogPage::pageShown()
{
    // Both run on every show: first the list, then the verdict line.
    query();
    check();
}

void OperationLogPage::open(
    TDemoDM &dm, Prompter &prompter, QWidget *parent, const QString &backupFolder, const Exporter &exporter)
{
    // Operators who are not the super user get only the warning, and no window is built.
    if (!OperatorRights::isSuperUser(dm.operatorNumber())) {
        prompter.warn(QStringLiteral("您不是005操作员不能使用本功能！"));
        return;
    }
    // The dialog lives on the stack; the layout and the page are its children and are deleted with
    // it when this function returns.
    QDialog window(parent);
    window.setObjectName(QStringLiteral("OperationLogWindow"));
    window.setWindowTitle(QStringLiteral("操作日志"));
    auto *layout = new QVBoxLayout(&window);
    auto *page = new OperationLogPage(dm, prompter, exporter, &window);
    page->setBackupFolder(backupFolder);
    layout->addWidget(page);
    window.resize(1200, 640);
    // Fills list and verdict before the modal loop starts, so the window first appears with data.
    page->pageShown();
    ModalRunner::instance().run(window);
    // The page is gone by now, but the shared query it listed through stays open on the data
    // module until it is closed here.
    dm.qczrz->close();
}
