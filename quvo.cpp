#include "quvo.h"

#include "backup.h"
#include "backupdialog.h"
#include "billentrypage.h"
#include "billsummarypage.h"
#include "cleardialog.h"
#include "debtpage.h"
#include "detailquerypage.h"
#include "dispatchreviewwindows.h"
#include "firststart.h"
#include "framepage.h"
#include "gridexport.h"
#include "gsprecordwindow.h"
#include "guarded.h"
#include "helppage.h"
#include "inspectionrecordwindow.h"
#include "licencelistwindow.h"
#include "booksettings.h"
#include "logindialog.h"
#include "logwitness.h"
#include "masterdatapage.h"
#include "messageboxprompter.h"
#include "operationlogpage.h"
#include "operatorrights.h"
#include "printjobs.h"
#include "profitpage.h"
#include "qualitylockwindow.h"
#include "recallwindow.h"
#include "programpaths.h"
#include "prompter.h"
#include "qttranslations.h"
#include "referencelists.h"
#include "salesanalysispage.h"
#include "stockreportpage.h"
#include "tdemodm.h"
#include "tformmain.h"
#include "tglobal.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>

namespace {

void applyLook(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QFont font = app.font();
    font.setFamilies({ QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei"),
        QStringLiteral("Noto Sans CJK SC"), font.family() });
    font.setPointSize(10);
    app.setFont(font);
}

// `restored` is set when the operator restores a backup.
void addPages(TFormmain &frame, TDemoDM &dm, TGlobal &global, Prompter &prompter, PrintJobs &jobs, bool &restored)
{
    auto *entry = new BillEntryPage(dm, global, prompter);
    entry->setPreviewAction(
        [entry, &jobs](const BillHeader &h, const DraftBill::Totals &shown) { return jobs.previewDraft(h, shown, entry); });
    entry->setPrintAfterSaveAction(
        [entry, &jobs](const BillHeader &h, const DraftBill::Totals &shown) { return jobs.printDraft(h, shown, entry); });
    entry->setDesignAction([entry, &jobs] { jobs.design(entry->header().outbound, entry); });
    entry->setGoodsNoteAction([entry, &jobs](const QString &number) { jobs.previewGoodsNote(number, entry); });
    entry->setSavedPreviewAction([entry, &jobs](const QString &number) { jobs.reprint(number, entry); });
    frame.addPage(entry);
    QObject::connect(entry, &BillEntryPage::billSaved, &frame,
        [&frame](const QString &number) { frame.showNote(QStringLiteral("单据%1已保存，按“打印预览”(Ctrl+P)可以再预览、打印").arg(number)); });
    QObject::connect(entry, &BillEntryPage::lineNote, &frame, [&frame](const QString &text) { frame.showNote(text); });
    QObject::connect(entry, &BillEntryPage::draftResumed, &frame, [&frame](const QString &number, int lines) {
        frame.showNote(QStringLiteral("上次没有保存的单据%1（%2行）已恢复，可以接着录入").arg(number).arg(lines));
    });
    auto *detail = new DetailQueryPage(dm, prompter, *entry, jobs, [&frame, entry] { frame.pages()->setCurrentWidget(entry); });
    QObject::connect(entry, &BillEntryPage::staffNamesChanged, detail, &DetailQueryPage::setSalesmen);
    frame.addPage(detail);
    frame.addPage(new BillSummaryPage(dm, prompter));
    auto *stock = new StockReportPage(dm, global, prompter);
    frame.addPage(stock);
    // After the login: the batches near expiry and out of stock, one click from their list.
    frame.setLoginNotice([stock] { return stock->stockNotice(); },
        [&frame, stock] {
            frame.pages()->setCurrentWidget(stock);
            stock->showNearExpiry();
        });
    frame.addPage(new SalesAnalysisPage(dm, prompter));
    auto *profit = new ProfitPage(dm, prompter);
    QObject::connect(entry, &BillEntryPage::staffNamesChanged, profit, &ProfitPage::setSalesmen);
    frame.addPage(profit);
    frame.addPage(new DebtPage(dm, global, prompter, jobs, Bookings::Direction::Receipt));
    frame.addPage(new DebtPage(dm, global, prompter, jobs, Bookings::Direction::Payment));
    auto *lists = new ReferenceLists(dm, prompter);
    lists->setApprovalsChanged([entry] { entry->refillApprovals(); });
    auto *master = new MasterDataPage(dm, global, prompter);
    // Staff added or removed: the handler and salesman lists of every page follow.
    master->setStaffChanged([entry] { entry->refillStaff(); });
    // Turning to the master-data page re-reads the approval numbers (listed on the help page).
    master->setShownAction([lists] { lists->reloadApprovals(); });
    master->setLicenceListAction([&dm, &global, &prompter, master] { LicenceListWindow::open(dm, global, prompter, master); });
    frame.addPage(master);
    auto *help = new HelpPage(global, prompter);
    help->setListsWidget(lists);
    // Turning to the help page re-reads the manufacturers.
    help->setShownAction([lists, help, &dm] {
        lists->reloadMakers();
        help->setLogVisible(OperatorRights::isSuperUser(dm.operatorNumber()));
    });
    help->setLogAction(
        [&dm, &prompter, help] { OperationLogPage::open(dm, prompter, help, help->backupDir(), GridExport::toXls); });
    help->setBackupAction([&dm, &global, &prompter, &restored, help, entry, lists] {
        // After a restore the entry page starts a new bill from the restored data, and
        // the lists shown on the help page are the restored ones.
        BackupDialog::open(
            dm, global, prompter, [entry] { return entry->unsavedLines(); },
            [&restored, entry, lists] {
                restored = true;
                entry->newBill();
                lists->reloadMakers();
                lists->reloadApprovals();
            },
            help);
    });
    help->setClearAction([&dm, &global, &prompter, help] {
        ClearDialog::open(dm, prompter, help, { global.gspRecordsOn(), global.recordYears(), QDate::currentDate() });
    });
    frame.setHelpPage(help);
}

// The menu "质量管理": inspection on arrival and review at dispatch with their
// records, the purchase and sales records, the quality locks and recalls, and
// the goods note's template.
void addQualityMenu(TFormmain &frame, TDemoDM &dm, Prompter &prompter, PrintJobs &jobs)
{
    QMenu *menu = frame.qualityMenu();
    const auto add = [menu](const QString &text, const char *name, std::function<void()> open) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        QObject::connect(action, &QAction::triggered, menu, std::move(open));
    };
    add(QStringLiteral("待验收"), "actAwaitingInspection",
        [&] { InspectionRecordWindow::open(dm, prompter, InspectionRecordWindow::Kind::Awaiting, &frame); });
    add(QStringLiteral("验收记录"), "actInspectionRecords",
        [&] { InspectionRecordWindow::open(dm, prompter, InspectionRecordWindow::Kind::Records, &frame); });
    add(QStringLiteral("出库复核（待复核的出库单）"), "actPendingReview", [&] { PendingReviewWindow::open(dm, prompter, &frame); });
    add(QStringLiteral("出库复核记录"), "actReviewRecords", [&] { ReviewRecordWindow::open(dm, prompter, &frame); });
    menu->addSeparator();
    add(QStringLiteral("采购记录"), "actPurchaseRecord",
        [&] { GspRecordWindow::open(dm, prompter, GspRecords::Kind::Purchase, &frame); });
    add(QStringLiteral("销售记录"), "actSalesRecord", [&] { GspRecordWindow::open(dm, prompter, GspRecords::Kind::Sales, &frame); });
    menu->addSeparator();
    add(QStringLiteral("质量锁定与召回"), "actQualityLocks", [&] { QualityLockWindow::open(dm, prompter, &frame); });
    add(QStringLiteral("召回记录"), "actRecalls", [&] { RecallListWindow::open(dm, prompter, &frame); });
    menu->addSeparator();
    add(QStringLiteral("随货同行单模板设计"), "actGoodsNoteDesign", [&] { jobs.designGoodsNote(&frame); });
}

// At login: the licences expired or ending soon, named in the status bar for
// the whole run and, once a day, listed in a window.
void showLicenceWarning(TFormmain &frame, TDemoDM &dm, TGlobal &global, Prompter &prompter)
{
    QString line;
    runGuarded(prompter, [&] { line = LicenceWarningDialog::atLogin(dm, global, &frame); });
    if (line.isEmpty())
        return;
    auto *note = new QLabel(line, &frame);
    note->setObjectName(QStringLiteral("lblLicenceWarning"));
    note->setStyleSheet(QStringLiteral("color:#d00000"));
    frame.statusBar()->addWidget(note);
}

} // namespace

int runQuvo(QApplication &app)
{
    TGlobal global(ProgramPaths::iniFile());
    app.setApplicationName(TFormmain::kTitle);
    applyLook(app);
    installQtTranslations(app);

    // Message boxes, unless a test put its own prompter in place.
    MessageBoxPrompter boxes;
    Prompter &prompter = Prompter::installed() ? *Prompter::installed() : boxes;
    // An installed program: the user's data folder, and new books at the first start.
    prepareUserDataFolder(global, prompter);
    TDemoDM dm(ProgramPaths::databaseFile());
    // Several workstations: the server the settings name instead of the file.
    if (const std::optional<ServerSettings> server = serverFromSettings(global))
        dm.useServer(*server);
    PrintJobs jobs(dm, global, prompter);
    TFormmain frame(global, dm, prompter);
    bool restored = false;
    addPages(frame, dm, global, prompter, jobs, restored);
    // The log's head, written down where an editor of the database does not reach.
    frame.setBeforeDisconnect([&dm] { LogWitness::recordLocally(dm); });
    addQualityMenu(frame, dm, prompter, jobs);
    frame.setAutoBackup([&dm, &global, &prompter, &restored](const QString &folder) {
        // A damaged file is not copied over the good automatic copies.
        if (dm.fileState() != TDemoDM::FileState::Good || dm.onServer())
            return;
        // A restore in this session is always followed by a copy.
        const QDateTime now = QDateTime::currentDateTime();
        const Backup::Outcome outcome
            = Backup::automaticBackup(folder, dm.databaseFile(), global.automaticCopiesKept(), now, {}, restored);
        // The company details and options of the day beside the copies.
        if (outcome.kind == Backup::Outcome::Written || outcome.kind == Backup::Outcome::Unchanged)
            Backup::keepDailySettings(global.fileName(), folder, global.automaticCopiesKept(), now);
        if (!outcome.message.isEmpty())
            prompter.warn(outcome.message);
    });
    LoginDialog login(dm, global, prompter);

    // The settings of the books (the GSP controls) as the books hold them, for every workstation alike.
    if (!frame.startUp([&] {
            if (!login.login())
                return false;
            runGuarded(prompter, [&] { BookSettings::load(dm, global); });
            return true;
        }))
        return 0;
    frame.show();
    showLicenceWarning(frame, dm, global, prompter);
    return app.exec();
}
