// Staff and passwords, company details and options, the reference lists.
#include "billentrypage.h"
#include "entryfields.h"
#include "masterdatapage.h"
#include "namedquery.h"
#include "passwordhash.h"
#include "programpaths.h"
#include "referencelists.h"
#include "referencetexts.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "sqldialect.h"
#include "staff.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"
#include "upgrades.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

namespace {

struct MasterFixture {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    DialogScript dialogs;
    SeamScope<ModalRunner> dialogsScope { &dialogs };
    MasterDataPage page { t.dm(), global, prompter };
    int staffChanged = 0;

    MasterFixture()
    {
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
        page.setStaffChanged([this] { ++staffChanged; });
        page.resize(1300, 700);
        page.pageShown();
    }
    QLineEdit *edit(const char *name) { return page.findChild<QLineEdit *>(QLatin1String(name)); }
    void fill(const QString &name, const QString &number, const QString &kind, const QString &password, const QString &confirm)
    {
        edit("Edit1")->setText(name);
        edit("Edit2")->setText(number);
        page.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setEditText(kind);
        edit("Edit3")->setText(password);
        edit("Edit4")->setText(confirm);
    }
    QString iniText()
    {
        QFile f(global.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }
};

} // namespace

class TestMasterData : public QObject {
    Q_OBJECT

private slots:
    void staffChecks_data();
    void staffChecks();
    void staffSavedWithAHash();
    void deleteBySharedNameKeepsTheSuperUser();
    void passwordChange();
    void companyAndOptions();
    void unwritableSettingsAreSaid();
    void referenceLists();
    void eachReferenceTextOnce();
};

void TestMasterData::staffChecks_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const auto row = [](const char *tag, QStringList fields, const char *message, const char *focus) {
        QTest::newRow(tag) << fields << QString::fromUtf8(message) << QString::fromLatin1(focus);
    };
    row("no name", { "", "", "", "", "" }, "员工姓名不能为空！", "Edit1");
    row("no number", { "钱七", "", "", "", "" }, "员工编号不能为空！", "Edit2");
    row("no kind", { "钱七", "007", "", "a", "a" }, "员工类型不能为空！", "");
    row("no password", { "钱七", "007", "业务员", "", "a" }, "登录密码不能为空！", "Edit3");
    row("no confirmation", { "钱七", "007", "业务员", "a", "" }, "确认密码不能为空！", "Edit4");
    row("mismatch", { "钱七", "007", "业务员", "a", "b" }, "登密码和确认密码不相同，不能保存数据！", "");
    row("taken", { "钱七", "005", "业务员", "aaaaaa", "aaaaaa" }, "员工编号相同，不能保存！", "");
    row("the super user's, spaced", { "钱七", " 005 ", "业务员", "aaaaaa", "aaaaaa" }, "员工编号相同，不能保存！", "");
    row("the super user's, full-width", { "钱七", "００５", "业务员", "aaaaaa", "aaaaaa" }, "员工编号相同，不能保存！", "");
    row("a zero-width space", { "钱七", "007\u200b", "业务员", "aaaaaa", "aaaaaa" }, "员工编号不能含有空格或不可见字符。", "Edit2");
    row("password too short", { "钱七", "007", "业务员", "aaaaa", "aaaaa" }, "登录密码不能少于6位！", "Edit3");
}

void TestMasterData::staffChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    MasterFixture f;
    f.page.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.page));
    const QString before = f.t.scalar(QStringLiteral("select count(*) from zgxxb"));
    f.fill(fields[0], fields[1], fields[2], fields[3], fields[4]);
    f.prompter.expectWarn(message);
    QVERIFY(!f.page.addStaff());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from zgxxb")), before);
    QCOMPARE(f.staffChanged, 0);
    if (focus.startsWith(QLatin1String("Edit")))
        QCOMPARE(QApplication::focusWidget(), f.edit(qPrintable(focus)));
    // The fields are left as they were.
    QCOMPARE(f.edit("Edit1")->text(), fields[0]);
}

void TestMasterData::staffSavedWithAHash()
{
    MasterFixture f;
    f.fill(QStringLiteral("钱七"), QStringLiteral("007"), QStringLiteral("外勤"), QStringLiteral("s3cret"), QStringLiteral("s3cret"));
    QVERIFY(f.page.addStaff());
    QCOMPARE(f.staffChanged, 1);
    const QString stored = f.t.scalar(QStringLiteral("select mm from zgxxb where py='007'"));
    QVERIFY(stored != QStringLiteral("s3cret"));
    // The new operator logs in with the password just set, and only with it.
    QVERIFY(PasswordHash::verify(QStringLiteral("s3cret"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("s3cre"), stored));
    QCOMPARE(f.t.joined(QStringLiteral("select zgxm, bz from zgxxb where py='007'")), QStringLiteral("钱七/外勤"));
    // A kind typed by hand is offered next time; the fields are emptied.
    QVERIFY(f.page.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->findText(QStringLiteral("外勤")) >= 0);
    QVERIFY(f.edit("Edit1")->text().isEmpty() && f.edit("Edit4")->text().isEmpty());
    QCOMPARE(f.t.dm().qzg->text(f.t.dm().qzg->rowCount() - 1, QStringLiteral("py")), QStringLiteral("007"));
    // The entry page's handler list offers the new name.
    BillEntryPage entry(f.t.dm(), f.global, f.prompter);
    entry.refillStaff();
    QVERIFY(entry.findChild<QComboBox *>(QLatin1String(EntryFields::handler))->findText(QStringLiteral("钱七")) >= 0);
}

void TestMasterData::deleteBySharedNameKeepsTheSuperUser()
{
    MasterFixture f;
    const QString superName = f.t.scalar(QStringLiteral("select zgxm from zgxxb where py='005'"));
    f.t.exec(QStringLiteral("insert into zgxxb (zgxm, py, mm) values ('%1', '008', 'x'), ('张三', '009', 'x'), ('张三', '010', 'x')")
                 .arg(superName));
    f.page.pageShown();
    auto select = [&f](const QString &number) {
        for (int r = 0; r < f.t.dm().qzg->rowCount(); ++r) {
            if (f.t.dm().qzg->text(r, QStringLiteral("py")) == number)
                f.page.findChild<QTableView *>(QStringLiteral("DBGrid3"))->setCurrentIndex(f.t.dm().qzg->index(r, 0));
        }
    };
    // The super user's row: refused only after Yes.
    select(QStringLiteral("005"));
    f.prompter.expectAsk(QStringLiteral("您确定要删除员工姓名为：%1记录吗？").arg(superName), true);
    f.prompter.expectWarn(QStringLiteral("系统超级用户不能删除"));
    QVERIFY(!f.page.removeStaff());
    // Another row of the super user's name: that row goes, 005 stays.
    select(QStringLiteral("008"));
    f.prompter.expectAsk(QString(), true);
    QVERIFY(f.page.removeStaff());
    QCOMPARE(f.t.joined(QStringLiteral("select py from zgxxb where zgxm='%1'").arg(superName), QStringLiteral("/"), QStringLiteral(",")), QStringLiteral("005"));
    // A shared name: both rows go.
    select(QStringLiteral("009"));
    f.prompter.expectAsk(QString(), true);
    QVERIFY(f.page.removeStaff());
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from zgxxb where zgxm='张三'")), QStringLiteral("0"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.staffChanged, 2);
}

void TestMasterData::passwordChange()
{
    MasterFixture f;
    f.fill(QStringLiteral("钱七"), QStringLiteral("007"), QStringLiteral("业务员"), QStringLiteral("oldpw1"), QStringLiteral("oldpw1"));
    QVERIFY(f.page.addStaff());
    f.page.findChild<QTableView *>(QStringLiteral("DBGrid3"))->setCurrentIndex(f.t.dm().qzg->index(f.t.dm().qzg->rowCount() - 1, 0));
    int shown = 0;
    f.dialogs.handlers.insert(QStringLiteral("PasswordDialog"), [&](QDialog &d) {
        auto *old = d.findChild<QLineEdit *>(QStringLiteral("edOld"));
        auto *fresh = d.findChild<QLineEdit *>(QStringLiteral("edNew"));
        auto *confirm = d.findChild<QLineEdit *>(QStringLiteral("edConfirm"));
        auto *ok = d.findChild<QPushButton *>(QStringLiteral("btnOk"));
        if (++shown == 2) {
            // Made once: the texts of the first time are still there.
            QCOMPARE(old->text(), QStringLiteral("oldpw1"));
            d.reject();
            return;
        }
        f.prompter.expectWarn(QStringLiteral("密码录入不全！"));
        ok->click();
        old->setText(QStringLiteral("wrong"));
        fresh->setText(QStringLiteral("new1"));
        confirm->setText(QStringLiteral("new2"));
        f.prompter.expectWarn(QStringLiteral("密码和确认密码不相同！"));
        ok->click();
        confirm->setText(QStringLiteral("new1"));
        f.prompter.expectWarn(QStringLiteral("登录密码不能少于6位！"));
        ok->click();
        fresh->setText(QStringLiteral("newpw1"));
        confirm->setText(QStringLiteral("newpw1"));
        f.prompter.expectWarn(QStringLiteral("原密码输入不对！"));
        ok->click();
        old->setText(QStringLiteral("oldpw1"));
        f.prompter.expectInfo(QStringLiteral("登录密码修改成功！"));
        ok->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    });
    f.prompter.expectAsk(QStringLiteral("您确定要修改姓名为：钱七的密码吗？"), true);
    f.page.changePassword();
    const QString stored = f.t.scalar(QStringLiteral("select mm from zgxxb where py='007'"));
    QVERIFY(PasswordHash::verify(QStringLiteral("newpw1"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("oldpw1"), stored));
    f.prompter.expectAsk(QString(), true);
    f.page.changePassword();
    QCOMPARE(shown, 2);
    f.prompter.expectAsk(QString(), false);
    f.page.changePassword();
    QCOMPARE(shown, 2);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestMasterData::companyAndOptions()
{
    MasterFixture f;
    f.global.str_kc = QStringLiteral("Y");
    f.global.stra2 = QStringLiteral("k");
    f.page.pageShown();
    QVERIFY(f.page.findChild<QCheckBox *>(QStringLiteral("cbStockCheck"))->isChecked());
    QVERIFY(f.page.findChild<QRadioButton *>(QStringLiteral("rbThreeLines"))->isChecked());
    // Showing the page writes nothing.
    QVERIFY(!QFile::exists(f.global.fileName()) || !f.iniText().contains(QStringLiteral("stra2=k")));
    // Each box is written at once.
    f.page.findChild<QCheckBox *>(QStringLiteral("cbStockCheck"))->click();
    QVERIFY(f.iniText().contains(QStringLiteral("str_kc=N")));
    f.page.findChild<QCheckBox *>(QStringLiteral("cbPrintAfterSave"))->click();
    QCOMPARE(f.global.strdyf, QStringLiteral("Y"));
    QVERIFY(f.iniText().contains(QStringLiteral("strdyf=Y")));
    // Quick entry starts off; its box turns it on.
    auto *quick = f.page.findChild<QCheckBox *>(QStringLiteral("cbQuickEntry"));
    QVERIFY(!quick->isChecked());
    QVERIFY(!f.global.quickEntryOn());
    quick->click();
    QVERIFY(f.global.quickEntryOn());
    QVERIFY(f.iniText().contains(QStringLiteral("strkslr=Y")));
    // The paper radios set the layout and the lines per sheet together.
    const std::tuple<const char *, const char *, const char *> papers[] = { { "rbHalves", "N", "7" }, { "rbThirds", "Y", "5" },
        { "rbThreeLines", "k", "3" } };
    for (const auto &[radio, stra2, lines] : papers) {
        f.page.findChild<QRadioButton *>(QLatin1String(radio))->click();
        QCOMPARE(f.global.stra2, QLatin1String(stra2));
        QCOMPARE(f.global.strdyhs, QLatin1String(lines));
    }
    // Company details.
    f.edit("edCompany")->setText(QStringLiteral("杭州康复医疗器械有限公司"));
    f.edit("edDecimals")->clear();
    f.prompter.expectInfo(QStringLiteral("保存成功！"));
    QVERIFY(f.page.saveCompany());
    QCOMPARE(f.global.str_gsmc, QStringLiteral("杭州康复医疗器械有限公司"));
    QCOMPARE(f.global.strws, QStringLiteral("2"));
    TGlobal reread(f.global.fileName());
    QCOMPARE(reread.str_gsmc, QStringLiteral("杭州康复医疗器械有限公司"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        f.page.show();
        f.page.grab().save(QDir(shots).filePath(QStringLiteral("master-data.png")));
    }
}

void TestMasterData::unwritableSettingsAreSaid()
{
    TestDatabase t;
    TGlobal global(QDir(t.dir()).filePath(QStringLiteral("no-such-folder/quvo.ini")));
    ScriptedPrompter prompter;
    MasterDataPage page(t.dm(), global, prompter);
    page.pageShown();
    prompter.expectWarn(QString());
    QVERIFY(!page.saveCompany());
    QVERIFY(prompter.shown().last().startsWith(QStringLiteral("设置文件不能写入")));
    prompter.expectWarn(QString());
    page.findChild<QCheckBox *>(QStringLiteral("cbCustomerPrices"))->click();
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
}

void TestMasterData::referenceLists()
{
    TestDatabase t;
    TGlobal global(ProgramPaths::iniFile());
    ScriptedPrompter prompter;
    ReferenceLists lists(t.dm(), prompter);
    BillEntryPage entry(t.dm(), global, prompter);
    entry.prepareAfterLogin();
    lists.setApprovalsChanged([&entry] { entry.refillApprovals(); });
    auto *approvalCombo = entry.findChild<QComboBox *>(QLatin1String(EntryFields::approval));
    approvalCombo->setEditText(QStringLiteral("正在输入"));
    lists.reloadMakers();
    lists.reloadApprovals();
    // Empty fields are refused.
    prompter.expectWarn(QStringLiteral("厂家名称不能为空！"));
    QVERIFY(!lists.saveMaker());
    prompter.expectWarn(QStringLiteral("批准文号不能为空！"));
    QVERIFY(!lists.saveApproval());
    // A maker with its initials, once however often saved.
    auto *maker = lists.findChild<QLineEdit *>(QStringLiteral("edMaker"));
    auto *initials = lists.findChild<QLineEdit *>(QStringLiteral("edMakerInitials"));
    for (int i = 0; i < 2; ++i) {
        maker->setText(QStringLiteral("鱼跃医疗"));
        initials->setText(QStringLiteral("yyyl"));
        QVERIFY(lists.saveMaker());
        QVERIFY(maker->text().isEmpty());
    }
    QCOMPARE(t.joined(QStringLiteral("select sccj, pyzjh from x_sccjb"), QStringLiteral(":"), QStringLiteral(",")), QStringLiteral("鱼跃医疗:yyyl"));
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        approvalCombo->setFocus();
        lists.resize(1100, 320);
        lists.show();
        lists.grab().save(QDir(shots).filePath(QStringLiteral("reference-lists.png")));
    }
    // Approval numbers follow into the entry page's list, what is typed there stays.
    auto *approval = lists.findChild<QLineEdit *>(QStringLiteral("edApproval"));
    approval->setText(QStringLiteral("国械注准20263140001"));
    QVERIFY(lists.saveApproval());
    QVERIFY(approvalCombo->findText(QStringLiteral("国械注准20263140001")) >= 0);
    QCOMPARE(approvalCombo->currentText(), QStringLiteral("正在输入"));
    // Long names are shown whole: each list's columns fit what they hold.
    maker->setText(QStringLiteral("江苏鱼跃医疗设备股份有限公司丹阳分公司"));
    maker->setFocus();
    QVERIFY(lists.saveMaker());
    for (const char *name : { "gridMakers", "gridApprovals" }) {
        auto *grid = lists.findChild<QTableView *>(QLatin1String(name));
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (!grid->isColumnHidden(c))
                QVERIFY2(grid->columnWidth(c) >= static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(c), qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(c)));
        }
    }
    lists.findChild<QTableView *>(QStringLiteral("gridApprovals"))->setCurrentIndex(t.dm().qwj->index(0, 0));
    lists.deleteApproval();
    QCOMPARE(approvalCombo->findText(QStringLiteral("国械注准20263140001")), -1);
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_pzwjb")), QStringLiteral("0"));
    lists.findChild<QTableView *>(QStringLiteral("gridMakers"))->setCurrentIndex(t.dm().qcj->index(0, 0));
    lists.deleteMaker();
    lists.findChild<QTableView *>(QStringLiteral("gridMakers"))->setCurrentIndex(t.dm().qcj->index(0, 0));
    lists.deleteMaker();
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_sccjb")), QStringLiteral("0"));
    // Deleting from an empty list does nothing.
    lists.deleteMaker();
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
}

void TestMasterData::eachReferenceTextOnce()
{
    TestDatabase t;
    QVERIFY(t.ok());
    // A database of the version before, whose lists hold texts twice.
    for (const char *index : { "x_sccjb_sccj", "x_pzwjb_pzwj", "x_zyb_zymc" })
        QVERIFY(t.exec(QStringLiteral("drop index %1").arg(QLatin1String(index))));
    QVERIFY(t.exec(QStringLiteral("insert into x_sccjb (sccj, pyzjh) values ('稳健', 'wj'), ('振德', 'zd'), ('稳健', 'wj2')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_pzwjb (pzwj) values ('国械注准1'), ('国械注准1')")));
    QVERIFY(t.exec(QStringLiteral("insert into x_zyb (zymc) values ('货款'), ('定金'), ('货款'), ('货款')")));
    const int before = SchemaUpgrades::versionBringing("参考文字不重复") - 1;
    QVERIFY(before > 0);
    for (const QString &sql : SchemaUpgrades::recordVersion(SqlDialect::engineOf(t.dm().db()), before, false))
        QVERIFY(t.exec(sql));
    QVERIFY(t.dm().reopen());
    QCOMPARE(SchemaUpgrades::versionOf(t.dm().db()), SchemaUpgrades::currentVersion());
    // Merged: the first of each text stays, with its initials.
    QCOMPARE(t.joined(QStringLiteral("select sccj, pyzjh from x_sccjb order by iid")), QStringLiteral("稳健/wj;振德/zd"));
    QCOMPARE(t.joined(QStringLiteral("select pzwj from x_pzwjb")), QStringLiteral("国械注准1"));
    QCOMPARE(t.joined(QStringLiteral("select zymc from x_zyb order by iid")), QStringLiteral("货款;定金"));
    // A text entered again is not added; a new one is, once.
    QVERIFY(!ReferenceTexts::addIfAbsent(t.dm(), ReferenceTexts::List::Makers, QStringLiteral("稳健"), QStringLiteral("x")));
    QVERIFY(ReferenceTexts::addIfAbsent(t.dm(), ReferenceTexts::List::Summaries, QStringLiteral("运费")));
    QVERIFY(!ReferenceTexts::addIfAbsent(t.dm(), ReferenceTexts::List::Summaries, QStringLiteral("运费")));
    QVERIFY(!ReferenceTexts::addIfAbsent(t.dm(), ReferenceTexts::List::Approvals, QStringLiteral("国械注准1")));
    QCOMPARE(t.scalar(QStringLiteral("select count(*) from x_zyb")), QStringLiteral("3"));
    // The database itself keeps each text once, whoever inserts.
    QVERIFY(!QSqlQuery(t.dm().db()).exec(QStringLiteral("insert into x_sccjb (sccj) values ('振德')")));
}

QTEST_MAIN(TestMasterData)
#include "test_masterdata.moc"
