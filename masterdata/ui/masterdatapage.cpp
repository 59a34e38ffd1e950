#include "masterdatapage.h"

#include "booksettings.h"
#include "changereasondialog.h"
#include "operatorrights.h"
#include "searchdialog.h"

#include "comboboxes.h"
#include "enterchain.h"
#include "guarded.h"
#include "keyfilter.h"
#include "listpage.h"
#include "namedquery.h"
#include "pagekeys.h"
#include "partylist.h"
#include "productlist.h"
#include "prompter.h"
#include "rightsdialog.h"
#include "seams.h"
#include "staff.h"
#include "tdemodm.h"
#include "tglobal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// "登录密码修改": made once, its texts kept between uses.
class PasswordDialog : public QDialog {
public:
    PasswordDialog(QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("PasswordDialog"));
        setWindowTitle(QStringLiteral("登录密码修改"));
        auto *layout = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        layout->addLayout(form);
        for (auto [field, label, name] : { std::tuple { &oldPassword, "原密码", "edOld" },
                 std::tuple { &newPassword, "新密码", "edNew" }, std::tuple { &confirm, "确认密码", "edConfirm" } }) {
            *field = new QLineEdit(this);
            (*field)->setObjectName(QLatin1String(name));
            (*field)->setEchoMode(QLineEdit::Password);
            form->addRow(QString::fromUtf8(label), *field);
        }
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        ok = new QPushButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("btnOk"));
        auto *back = new QPushButton(QStringLiteral("返回"), this);
        back->setObjectName(QStringLiteral("btnReturn"));
        buttons->addWidget(ok);
        buttons->addWidget(back);
        layout->addLayout(buttons);
        connect(back, &QPushButton::clicked, this, &QDialog::reject);
        EnterChain::install({ oldPassword, newPassword, confirm }, ok);
    }
    QLineEdit *oldPassword;
    QLineEdit *newPassword;
    QLineEdit *confirm;
    QPushButton *ok;
};

// "员工表/操作员": the five fields, the three buttons and the staff grid.
class StaffList : public ListPage {
public:
    StaffList(TDemoDM &dm, Prompter &prompter, QWidget *parent)
        : ListPage(QStringLiteral("员工表/操作员"), *dm.qzg, prompter, parent)
        , m_dm(dm)
    {
        conditionsGroup()->setTitle(QStringLiteral("员工表/操作员"));
        name = addTextField(QStringLiteral("员工姓名："), "Edit1", 0, 0);
        number = addTextField(QStringLiteral("员工编号："), "Edit2", 1, 0);
        kind = addComboField(QStringLiteral("员工类型："), "ComboBox1", 2, 0);
        password = addTextField(QStringLiteral("登录密码："), "Edit3", 3, 0);
        confirm = addTextField(QStringLiteral("确认密码："), "Edit4", 4, 0);
        for (QLineEdit *e : { password, confirm })
            e->setEchoMode(QLineEdit::Password);
        grid()->setObjectName(QStringLiteral("DBGrid3"));
        // Three short columns share the width: nothing to scroll sideways.
        grid()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // A shop has a handful of staff: room for ten, the rest of the column stays free.
        grid()->setMaximumHeight(grid()->horizontalHeader()->sizeHint().height()
            + 10 * grid()->verticalHeader()->defaultSectionSize() + 2 * grid()->frameWidth());
        placeButtonsBelow(4);
        setColumns({ { QStringLiteral("zgxm"), QStringLiteral("姓名") }, { QStringLiteral("py"), QStringLiteral("编号") },
            { QStringLiteral("bz"), QStringLiteral("类型") } });
    }

    void reload()
    {
        run([this] {
            list().close();
            list().setSql(QStringLiteral("select * from zgxxb  order by iid "));
            list().open();
            SqlStatement kinds = m_dm.statement(QStringLiteral("select distinct bz from zgxxb order by bz "));
            QSqlQuery &q = kinds.exec();
            QStringList names;
            while (q.next())
                names << q.value(0).toString();
            refillKeepingText(kind, names);
        });
    }

    using ListPage::addButton;

    QLineEdit *name;
    QLineEdit *number;
    QComboBox *kind;
    QLineEdit *password;
    QLineEdit *confirm;

private:
    TDemoDM &m_dm;
};

MasterDataPage::MasterDataPage(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent)
    : FramePage(QStringLiteral("基础数据管理"), parent)
    , m_dm(dm)
    , m_global(global)
    , m_prompter(prompter)
    , m_parties(new PartyList(dm, prompter, this))
    , m_products(new ProductList(dm, prompter, this))
    , m_staff(new StaffList(dm, prompter, this))
    , m_passwords(new PasswordDialog(this))
{
    setObjectName(QStringLiteral("MasterDataPage"));
    QPushButton *saveStaff = m_staff->addButton(QStringLiteral("保存"), "btnSaveStaff", [this] { addStaff(); });
    EnterChain::install({ m_staff->name, m_staff->number, m_staff->kind, m_staff->password, m_staff->confirm }, saveStaff);
    m_staff->addButton(QStringLiteral("删除"), "btnDeleteStaff", [this] { removeStaff(); });
    m_staff->addButton(QStringLiteral("密码修改"), "btnChangePassword", [this] { changePassword(); });
    m_rightsButton = m_staff->addButton(QStringLiteral("权限"), "btnRights", [this] { editRights(); });
    connect(m_passwords->ok, &QPushButton::clicked, this, [this] {
        const QString number = m_staff->currentRecord().value(QStringLiteral("py")).toString();
        bool changed = false;
        runGuarded(m_prompter, [&] {
            changed = Staff::changePassword(m_dm, m_prompter, number, m_passwords->oldPassword->text(),
                m_passwords->newPassword->text(), m_passwords->confirm->text());
        });
        if (changed)
            m_passwords->accept();
    });

    // Parties and the company on the left, the catalogue in the middle, staff
    // and options on the right: all of it on one 1366×768 screen. On a larger
    // screen the two sides stop at what their fields need and the catalogue
    // takes the rest of the width for its columns.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto column = [this](int maximumWidth) {
        auto *w = new QWidget(this);
        w->setMaximumWidth(maximumWidth);
        auto *box = new QVBoxLayout(w);
        box->setContentsMargins(0, 0, 0, 0);
        return std::pair { w, box };
    };
    auto [leftColumn, left] = column(520);
    left->addWidget(m_parties, 1);
    // The two plain groups line up with the list groups' margins.
    const QMargins inset = m_parties->layout()->contentsMargins();
    auto aligned = [&inset](QWidget *group) {
        auto *box = new QVBoxLayout;
        box->setContentsMargins(inset.left(), 0, inset.right(), inset.bottom());
        box->addWidget(group);
        return box;
    };
    left->addLayout(aligned(companyGroup()));
    layout->addWidget(leftColumn, 29);
    layout->addWidget(m_products, 49);
    auto [rightColumn, right] = column(360);
    right->addWidget(m_staff, 1);
    QWidget *options = optionsGroup();
    options->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    right->addLayout(aligned(options));
    // What the staff list leaves at its ten rows stays below the options.
    right->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Preferred));
    layout->addWidget(rightColumn, 22);
}

QWidget *MasterDataPage::companyGroup()
{
    auto *group = new QGroupBox(QStringLiteral("公司信息"), this);
    auto *form = new QFormLayout(group);
    auto field = [&](const QString &label, const char *name) {
        auto *e = new QLineEdit(group);
        e->setObjectName(QLatin1String(name));
        form->addRow(label, e);
        return e;
    };
    m_company = field(QStringLiteral("公司名称"), "edCompany");
    m_phone = field(QStringLiteral("公司电话"), "edCompanyPhone");
    m_address = field(QStringLiteral("公司地址"), "edCompanyAddress");
    m_decimals = field(QStringLiteral("小数点位数"), "edDecimals");
    KeyFilter::install(m_decimals, QStringLiteral("0123456789"));
    // Kept hidden as it always was: start-up sets it back to 2.
    m_decimals->setVisible(false);
    form->labelForField(m_decimals)->setVisible(false);
    auto *save = new QPushButton(QStringLiteral("保存"), group);
    save->setObjectName(QStringLiteral("btnSaveCompany"));
    form->addRow(QString(), save);
    connect(save, &QPushButton::clicked, this, &MasterDataPage::saveCompany);
    EnterChain::install({ m_company, m_phone, m_address, m_decimals }, save);
    PageKeys::bind(save, PageKeys::forCaption(save->text()), group);
    return group;
}

QWidget *MasterDataPage::optionsGroup()
{
    auto *group = new QGroupBox(QStringLiteral("选项"), this);
    auto *layout = new QVBoxLayout(group);
    // Close rows: the staff list below keeps its height at 1366×768.
    layout->setSpacing(1);
    layout->setContentsMargins(6, 2, 6, 2);
    auto box = [&](const QString &text, const char *name, QString TGlobal::*key) {
        auto *b = new QCheckBox(text, group);
        b->setObjectName(QLatin1String(name));
        layout->addWidget(b);
        connect(b, &QCheckBox::toggled, this, [this, key](bool on) {
            // The GSP controls belong to the books, every other option to this computer.
            for (const BookSettings::Setting &setting : BookSettings::all()) {
                if (setting.member == key) {
                    changeBookSetting(QLatin1String(setting.key), on ? QStringLiteral("Y") : QStringLiteral("N"));
                    return;
                }
            }
            optionChanged(&(m_global.*key), on);
        });
        return b;
    };
    m_stockCheck = box(QStringLiteral("出库时库存不足不让出库"), "cbStockCheck", &TGlobal::str_kc);
    m_prices = box(QStringLiteral("自动跟踪客户销售单价功能"), "cbCustomerPrices", &TGlobal::strjyjg);
    m_batches = box(QStringLiteral("启用记录批号有效期和批准文号"), "cbBatches", &TGlobal::strqyjy);
    m_batches->setVisible(false); // stored and shown nowhere else, as before
    m_printAfterSave = box(QStringLiteral("在单据录入时点保存按钮直接打印单据"), "cbPrintAfterSave", &TGlobal::strdyf);
    m_quickEntry = box(QStringLiteral("快速录入"), "cbQuickEntry", &TGlobal::strkslr);
    m_quickEntry->setToolTip(QStringLiteral("选好商品后光标直接到数量，在数量中回车即确定这一行"));
    m_batchRequired = box(QStringLiteral("批号和有效期必须填写"), "cbBatchRequired", &TGlobal::strphbt);
    m_soonestFirst = box(QStringLiteral("近效期先出"), "cbSoonestExpiryFirst", &TGlobal::strjxqxc);
    // The short ones side by side: the staff list below keeps its height at 1366×768.
    auto *pair = new QHBoxLayout;
    for (QCheckBox *b : { m_quickEntry, m_soonestFirst, m_batchRequired }) {
        layout->removeWidget(b);
        pair->addWidget(b);
    }
    pair->addStretch();
    layout->addLayout(pair);
    m_soonestFirst->setToolTip(QStringLiteral("选择商品时，同一商品有效期最近的批号排在前面"));
    m_gspControl = box(QStringLiteral("按GSP控制开单"), "cbGspControl", &TGlobal::strgspkz);
    m_gspControl->setToolTip(QStringLiteral("首营未审核、证照过期、超出经营范围的单位和商品不能开单；"
                                            "每行须有批号和有效期，过期批号不能出库"));
    m_gspRecords = box(QStringLiteral("GSP记录"), "cbGspRecords", &TGlobal::strgspjl);
    m_gspRecords->setToolTip(QStringLiteral("入库单保存后验收，出库单复核；修改或删除已保存的单据须说明原因"));
    // The licence warning: its days ahead and the list of every licence.
    auto *licences = new QHBoxLayout;
    auto *daysLabel = new QLabel(QStringLiteral("证照预警天数"), group);
    m_licenceDays = new QLineEdit(group);
    m_licenceDays->setObjectName(QStringLiteral("edLicenceDays"));
    m_licenceDays->setMinimumWidth(45);
    m_licenceDays->setMaximumWidth(50);
    KeyFilter::install(m_licenceDays, QStringLiteral("0123456789"));
    daysLabel->setBuddy(m_licenceDays);
    connect(m_licenceDays, &QLineEdit::editingFinished, this,
        [this] { changeBookSetting(QStringLiteral("strzzyjts"), m_licenceDays->text()); });
    auto *nearLabel = new QLabel(QStringLiteral("近效期"), group);
    m_nearExpiryDays = new QLineEdit(group);
    m_nearExpiryDays->setObjectName(QStringLiteral("edNearExpiryDays"));
    m_nearExpiryDays->setMinimumWidth(45);
    m_nearExpiryDays->setMaximumWidth(50);
    m_nearExpiryDays->setToolTip(QStringLiteral("有效期在这么多天内到期的批号算近效期"));
    KeyFilter::install(m_nearExpiryDays, QStringLiteral("0123456789"));
    nearLabel->setBuddy(m_nearExpiryDays);
    connect(m_nearExpiryDays, &QLineEdit::editingFinished, this,
        [this] { changeBookSetting(QStringLiteral("strjxqts"), m_nearExpiryDays->text()); });
    auto *yearsLabel = new QLabel(QStringLiteral("保存年限"), group);
    m_recordYears = new QLineEdit(group);
    m_recordYears->setObjectName(QStringLiteral("edRecordYears"));
    m_recordYears->setMinimumWidth(40);
    m_recordYears->setMaximumWidth(45);
    m_recordYears->setToolTip(QStringLiteral("勾选“GSP记录”时，清除单据数据不清除这么多年内的单据和记录（至少5年）"));
    KeyFilter::install(m_recordYears, QStringLiteral("0123456789"));
    yearsLabel->setBuddy(m_recordYears);
    connect(m_recordYears, &QLineEdit::editingFinished, this,
        [this] { changeBookSetting(QStringLiteral("strgspnx"), m_recordYears->text()); });
    m_booksNote = new QLabel(QStringLiteral("GSP选项需“质量管理”权限"), group);
    m_booksNote->setObjectName(QStringLiteral("lblBookSettingsNote"));
    m_booksNote->setStyleSheet(QStringLiteral("color: #808080"));
    auto *list = new QPushButton(QStringLiteral("证照效期"), group);
    list->setObjectName(QStringLiteral("btnLicenceList"));
    connect(list, &QPushButton::clicked, this, [this] {
        if (m_licenceList)
            m_licenceList();
    });
    layout->removeWidget(m_gspControl);
    licences->addWidget(m_gspControl);
    layout->removeWidget(m_gspRecords);
    m_dutiesSeparated = box(QStringLiteral("审核操作分离"), "cbDutiesSeparated", &TGlobal::strzlfl);
    m_dutiesSeparated->setToolTip(QStringLiteral("质量审核与操作分离：保存入库单的人不能验收它，保存出库单的人不能复核它，"
                                                 "修改首营资料的人不能审核它"));
    layout->removeWidget(m_dutiesSeparated);
    // The GSP controls of the books on a row of their own, their days below;
    // the licence list beside the first option, whose row has room.
    licences->addWidget(m_gspRecords);
    licences->addWidget(m_dutiesSeparated);
    licences->addStretch();
    layout->addLayout(licences);
    const int firstRow = layout->indexOf(m_stockCheck);
    layout->removeWidget(m_stockCheck);
    auto *stockAndList = new QHBoxLayout;
    stockAndList->addWidget(m_stockCheck);
    stockAndList->addStretch();
    stockAndList->addWidget(list);
    layout->insertLayout(firstRow, stockAndList);
    auto *days = new QHBoxLayout;
    days->addWidget(daysLabel);
    days->addWidget(m_licenceDays);
    days->addWidget(nearLabel);
    days->addWidget(m_nearExpiryDays);
    days->addWidget(yearsLabel);
    days->addWidget(m_recordYears);
    days->addStretch();
    layout->addLayout(days);
    layout->addWidget(m_booksNote);

    auto *paper = new QGroupBox(QStringLiteral("打印纸张设置"), group);
    // Two short ones side by side, the long one below: the staff column stays
    // narrow and the catalogue gets the width.
    auto *radios = new QGridLayout(paper);
    radios->setContentsMargins(6, 2, 6, 2);
    radios->setVerticalSpacing(1);
    auto *choices = new QButtonGroup(paper);
    auto radio = [&](const QString &text, const char *name, const char *stra2, const char *lines) {
        auto *r = new QRadioButton(text, paper);
        r->setObjectName(QLatin1String(name));
        const int at = radios->count();
        radios->addWidget(r, at / 2, at % 2, 1, at == 2 ? 2 : 1);
        choices->addButton(r);
        connect(r, &QRadioButton::toggled, this, [this, stra2, lines](bool on) {
            if (!on || m_filling)
                return;
            m_global.stra2 = QLatin1String(stra2);
            m_global.strdyhs = QLatin1String(lines);
            store();
        });
        return r;
    };
    m_thirds = radio(QStringLiteral("三等份"), "rbThirds", "Y", "5");
    m_halves = radio(QStringLiteral("二等份"), "rbHalves", "N", "7");
    m_threeLines = radio(QStringLiteral("仅打三行(A4三等份)"), "rbThreeLines", "k", "3");
    layout->addWidget(paper);
    // Each box takes effect when ticked: Enter only moves down the group.
    EnterChain::install(
        { m_stockCheck, m_prices, m_gspRecords, m_batches, m_printAfterSave, m_quickEntry, m_thirds, m_halves, m_threeLines },
        nullptr);
    return group;
}

bool MasterDataPage::store()
{
    if (m_global.save())
        return true;
    m_prompter.warn(QStringLiteral("设置文件不能写入：%1\n设置只在本次运行中有效。").arg(m_global.fileName()));
    return false;
}

void MasterDataPage::changeBookSetting(const QString &key, const QString &value)
{
    const BookSettings::Setting *setting = BookSettings::find(key);
    if (m_filling || !setting || m_global.*setting->member == value)
        return;
    const QString caption = QString::fromUtf8(setting->caption);
    const std::optional<QString> reason = ChangeReasonDialog::askWhy(QStringLiteral("更改原因"),
        QStringLiteral("更改“%1”（%2 → %3）的原因（必填，记入操作日志，本账套的所有电脑都按新设置）：")
            .arg(caption, BookSettings::readable(*setting, m_global.*setting->member), BookSettings::readable(*setting, value)),
        m_prompter, this);
    const bool changed = reason
        && runGuarded(m_prompter, [&] { BookSettings::change(m_dm, m_global, key, value, *reason); });
    if (changed)
        store(); // the settings file keeps a copy
    else
        fillFromSettings(); // the form shows what the books hold
}

void MasterDataPage::optionChanged(QString *key, bool on)
{
    if (m_filling)
        return;
    *key = on ? QStringLiteral("Y") : QStringLiteral("N");
    store();
}

bool MasterDataPage::addStaff()
{
    const Staff::Entry entry { m_staff->name->text(), m_staff->number->text(), m_staff->kind->currentText(),
        m_staff->password->text(), m_staff->confirm->text() };
    Staff::Field stopped = Staff::Field::Nothing;
    if (!runGuarded(m_prompter, [&] { stopped = Staff::add(m_dm, m_prompter, entry); }))
        return false;
    const std::pair<Staff::Field, QWidget *> focus[] = { { Staff::Field::Name, m_staff->name },
        { Staff::Field::Number, m_staff->number }, { Staff::Field::Kind, m_staff->kind },
        { Staff::Field::Password, m_staff->password }, { Staff::Field::Confirm, m_staff->confirm } };
    for (const auto &[field, widget] : focus) {
        if (field == stopped)
            widget->setFocus();
    }
    if (stopped != Staff::Field::None)
        return false;
    if (m_staffChanged)
        m_staffChanged();
    m_staff->reload();
    for (QLineEdit *e : { m_staff->name, m_staff->number, m_staff->password, m_staff->confirm })
        e->clear();
    m_staff->kind->setEditText(QString());
    m_staff->name->setFocus();
    return true;
}

bool MasterDataPage::removeStaff()
{
    if (!m_staff->hasRows())
        return false;
    const QSqlRecord row = m_staff->currentRecord();
    bool removed = false;
    runGuarded(m_prompter, [&] {
        removed = Staff::remove(
            m_dm, m_prompter, row.value(QStringLiteral("zgxm")).toString(), row.value(QStringLiteral("py")).toString());
    });
    if (!removed)
        return false;
    m_staff->reload();
    if (m_staffChanged)
        m_staffChanged();
    return true;
}

void MasterDataPage::changePassword()
{
    if (!m_staff->hasRows())
        return;
    const QString name = m_staff->currentRecord().value(QStringLiteral("zgxm")).toString();
    if (!m_prompter.ask(QStringLiteral("您确定要修改姓名为：") + name + QStringLiteral("的密码吗？")))
        return;
    ModalRunner::instance().run(*m_passwords);
}

bool MasterDataPage::saveCompany()
{
    m_global.str_gsmc = m_company->text();
    m_global.str_gsdh = m_phone->text();
    m_global.str_gsdz = m_address->text();
    if (m_decimals->text().isEmpty())
        m_decimals->setText(QStringLiteral("2"));
    m_global.strws = m_decimals->text();
    if (!store())
        return false;
    m_prompter.info(QStringLiteral("保存成功！"));
    return true;
}

bool MasterDataPage::editRights()
{
    if (!m_staff->hasRows())
        return false;
    const QSqlRecord row = m_staff->currentRecord();
    return RightsDialog::edit(
        m_dm, m_prompter, row.value(QStringLiteral("py")).toString(), row.value(QStringLiteral("zgxm")).toString(), this);
}

void MasterDataPage::pageShown()
{
    m_rightsButton->setVisible(OperatorRights::isSuperUser(m_dm.operatorNumber()));
    if (m_shown)
        m_shown();
    m_parties->reload();
    m_products->reload();
    m_staff->reload();
    fillFromSettings();
}

void MasterDataPage::prepareAfterLogin()
{
    fillFromSettings();
}

void MasterDataPage::fillFromSettings()
{
    // Every control from the settings, without writing them back.
    m_filling = true;
    m_company->setText(m_global.str_gsmc);
    m_phone->setText(m_global.str_gsdh);
    m_address->setText(m_global.str_gsdz);
    m_decimals->setText(m_global.strws);
    m_stockCheck->setChecked(TGlobal::isOn(m_global.str_kc));
    m_prices->setChecked(TGlobal::isOn(m_global.strjyjg));
    m_batches->setChecked(TGlobal::isOn(m_global.strqyjy));
    m_printAfterSave->setChecked(TGlobal::isOn(m_global.strdyf));
    m_quickEntry->setChecked(TGlobal::isOn(m_global.strkslr));
    m_batchRequired->setChecked(TGlobal::isOn(m_global.strphbt));
    m_soonestFirst->setChecked(TGlobal::isOn(m_global.strjxqxc));
    m_gspControl->setChecked(TGlobal::isOn(m_global.strgspkz));
    m_gspRecords->setChecked(TGlobal::isOn(m_global.strgspjl));
    m_dutiesSeparated->setChecked(m_global.dutiesSeparated());
    m_licenceDays->setText(m_global.strzzyjts);
    m_nearExpiryDays->setText(m_global.strjxqts);
    m_recordYears->setText(QString::number(m_global.recordYears()));
    // The GSP controls are the books': changed only with "质量管理".
    bool mayChange = false;
    runGuarded(m_prompter, [&] { mayChange = OperatorRights::has(m_dm, OperatorRights::Right::Quality); });
    for (QWidget *w : std::initializer_list<QWidget *> { m_batchRequired, m_soonestFirst, m_gspControl, m_gspRecords, m_dutiesSeparated,
             m_licenceDays, m_nearExpiryDays, m_recordYears })
        w->setEnabled(mayChange);
    m_booksNote->setVisible(!mayChange);
    if (m_global.stra2 == QLatin1String("k"))
        m_threeLines->setChecked(true);
    else if (m_global.stra2 == QLatin1String("Y"))
        m_thirds->setChecked(true);
    else
        m_halves->setChecked(true);
    m_filling = false;
}
