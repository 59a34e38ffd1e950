#include "partylist.h"
#include "listconditions.h"

#include "enterchain.h"
#include "qualificationdialog.h"
#include "qualificationexport.h"
#include "imports.h"
#include "leaveaction.h"
#include "namedquery.h"
#include "parties.h"
#include "pinyin.h"
#include "progresswindow.h"
#include "prompter.h"
#include "seams.h"
#include "searchdialog.h"
#include "tdemodm.h"
#include "worksheetreader.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// "信息修改": kind, name, initials, phone, address. It has no handlers of its
// own: its radios do not relabel it.
class PartyDialog : public QDialog {
public:
    explicit PartyDialog(QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("PartyModifyDialog"));
        setWindowTitle(QStringLiteral("信息修改"));
        auto *layout = new QVBoxLayout(this);
        auto *kinds = new QHBoxLayout;
        customer = new QRadioButton(Parties::customer, this);
        customer->setObjectName(QStringLiteral("rbCustomer"));
        supplier = new QRadioButton(Parties::supplier, this);
        supplier->setObjectName(QStringLiteral("rbSupplier"));
        kinds->addWidget(customer);
        kinds->addWidget(supplier);
        kinds->addStretch();
        layout->addLayout(kinds);
        auto *form = new QFormLayout;
        layout->addLayout(form);
        for (auto [field, label, name] :
            { std::tuple { &this->name, &nameLabel, "Edit1" }, std::tuple { &initials, &initialsLabel, "Edit2" },
                std::tuple { &phone, &phoneLabel, "Edit3" }, std::tuple { &address, &addressLabel, "Edit4" } }) {
            *field = new QLineEdit(this);
            (*field)->setObjectName(QLatin1String(name));
            (*field)->setMinimumWidth(260);
            *label = new QLabel(this);
            (*label)->setBuddy(*field);
            form->addRow(*label, *field);
        }
        initialsLabel->setText(QStringLiteral("拼音助记符"));
        addOkCancel(this, layout, { name, initials, phone, address });
    }
    void label(const QString &name, const QString &phone, const QString &address)
    {
        nameLabel->setText(name);
        phoneLabel->setText(phone);
        addressLabel->setText(address);
    }
    QRadioButton *customer;
    QRadioButton *supplier;
    QLineEdit *name;
    QLineEdit *initials;
    QLineEdit *phone;
    QLineEdit *address;
    QLabel *nameLabel;
    QLabel *initialsLabel;
    QLabel *phoneLabel;
    QLabel *addressLabel;
};

} // namespace

PartyList::PartyList(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : ListPage(QStringLiteral("客户信息设置"), *dm.qkh2, prompter, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("PartyList"));
    conditionsGroup()->setTitle(QStringLiteral("客户信息设置"));
    QButtonGroup *kinds = addRadios({ { Parties::customer, "rbCustomer" }, { Parties::supplier, "rbSupplier" } }, 0, 0, 0, 2);
    m_customer = static_cast<QRadioButton *>(kinds->button(0));
    m_supplier = static_cast<QRadioButton *>(kinds->button(1));
    m_name = addTextField(QStringLiteral("客户名称"), "edPartyName", 1, 0);
    m_initials = addTextField(QStringLiteral("拼音助记符"), "edPartyInitials", 2, 0);
    m_phone = addTextField(QStringLiteral("客户电话"), "edPartyPhone", 3, 0);
    m_address = addTextField(QStringLiteral("客户地址"), "edPartyAddress", 4, 0);
    grid()->setObjectName(QStringLiteral("DBGrid1"));
    setColumns({ { QStringLiteral("khmc"), QStringLiteral("客户名称") },
        { QStringLiteral("pyzjh"), QStringLiteral("拼音助记符") }, { QStringLiteral("khdh"), QStringLiteral("电话") },
        { QStringLiteral("khdz"), QStringLiteral("地址") }, { QStringLiteral("bz"), QStringLiteral("是否客户") } });
    placeButtonsBelow(4);
    QPushButton *saveButton = addButton(QStringLiteral("保存"), "btnSaveParty", [this] { save(); });
    EnterChain::install({ m_name, m_initials, m_phone, m_address }, saveButton);
    addButton(QStringLiteral("查询"), "btnSearchParties", [this] { search(); });
    addButton(QStringLiteral("删除"), "btnDeleteParty", [this] { remove(); });
    addButton(QStringLiteral("修改"), "btnModifyParty", [this] { modify(); });
    addButton(QStringLiteral("导出Excel"), "btnExportParties", [this] {
        // The list's columns, then the parties' qualification columns.
        exportWith([this](QTableView *grid, Prompter &p) {
            return QualificationExport::toXls(
                m_dm, grid, p, Qualifications::Kind::Party, QStringLiteral("khmc"), QStringLiteral("bz"));
        });
    });
    addButton(QStringLiteral("所有数据"), "btnAllParties", [this] { reload(); });
    addButton(QStringLiteral("导入数据"), "btnImportParties", [this] { importFile(); });
    addButton(QStringLiteral("资质"), "btnPartyQualification", [this] { editQualification(); });

    connect(kinds, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            kindChosen();
    });
    // Each time the name is left, changed or not, the initials are the name's.
    onLeave(m_name, [this] {
        if (!m_name->text().isEmpty())
            m_initials->setText(Pinyin::initials(m_name->text()));
    });
}

QString PartyList::kind() const
{
    return m_customer->isChecked() ? Parties::customer : Parties::supplier;
}

void PartyList::kindChosen()
{
    const bool customer = m_customer->isChecked();
    const QString name = customer ? QStringLiteral("客户名称") : QStringLiteral("供应商名称");
    const QString phone = customer ? QStringLiteral("客户电话") : QStringLiteral("供应商电话");
    const QString address = customer ? QStringLiteral("客户地址") : QStringLiteral("供应商地址");
    labelOf(m_name)->setText(name);
    labelOf(m_phone)->setText(phone);
    labelOf(m_address)->setText(address);
    setColumns({ { QStringLiteral("khmc"), name }, { QStringLiteral("pyzjh"), QStringLiteral("拼音助记符") },
        { QStringLiteral("khdh"), phone }, { QStringLiteral("khdz"), address },
        { QStringLiteral("bz"), QStringLiteral("是否客户") } });
    reload();
}

void PartyList::reload()
{
    runQuery([this] {
        list().setSql(QStringLiteral("select * from x_khmcb where bz= :bz  order by iid "));
        list().bind(QStringLiteral("bz"), kind());
        list().open();
    });
}

bool PartyList::save()
{
    if (m_name->text().isEmpty()) {
        prompter().warn(QStringLiteral("客户名称不能为空！"));
        return false;
    }
    const Parties::Party party { m_name->text(), m_initials->text(), m_phone->text(), m_address->text(), kind(),
        Pinyin::alternativeInitials(m_name->text()) };
    if (!run([&] { Parties::saveInList(m_dm, party); }))
        return false;
    for (QLineEdit *e : { m_name, m_initials, m_phone, m_address })
        e->clear();
    reload();
    return true;
}

void PartyList::search()
{
    const auto texts = SearchDialog::ask(QStringLiteral("PartySearchDialog"), QStringLiteral("查询提示"),
        QStringLiteral("输入单位名称"), QStringLiteral("输入联系电话"), this);
    if (!texts)
        return;
    const auto &[name, phone] = *texts;
    const bool found = runQuery([&] {
        list().setSql(QStringLiteral("select * from x_khmcb where khmc like :khmc    "));
        if (!phone.isEmpty())
            list().addSql(QStringLiteral("  and khdh like :khdh"));
        list().addSql(QStringLiteral(" order by iid "));
        list().bind(QStringLiteral("khmc"), QLatin1Char('%') + ListConditions::likeText(name) + QLatin1Char('%'));
        if (!phone.isEmpty())
            list().bind(QStringLiteral("khdh"), ListConditions::likeText(phone) + QLatin1Char('%'));
        list().open();
    });
    if (found && list().rowCount() == 0)
        prompter().info(QStringLiteral("没有查询到您需要的记录！"));
}

void PartyList::modify()
{
    if (!hasRows())
        return;
    const QSqlRecord row = currentRecord();
    const qint64 iid = row.value(QStringLiteral("iid")).toLongLong();
    PartyDialog dialog(this);
    if (row.value(QStringLiteral("bz")).toString() != Parties::customer) {
        dialog.supplier->setChecked(true);
        dialog.label(QStringLiteral("供应商名称"), QStringLiteral("供应商电话"), QStringLiteral("供应商地址"));
    } else {
        dialog.customer->setChecked(true);
        dialog.label(QStringLiteral("客户单位名称"), QStringLiteral("客户电话"), QStringLiteral("客户地址"));
    }
    const QString name = row.value(QStringLiteral("khmc")).toString();
    dialog.name->setText(name);
    dialog.initials->setText(Pinyin::initials(name));
    dialog.phone->setText(row.value(QStringLiteral("khdh")).toString());
    dialog.address->setText(row.value(QStringLiteral("khdz")).toString());
    if (ModalRunner::instance().run(dialog) == QDialog::Accepted) {
        const Parties::Party party { dialog.name->text(), dialog.initials->text(), dialog.phone->text(), dialog.address->text(),
            dialog.customer->isChecked() ? Parties::customer : Parties::supplier,
            Pinyin::alternativeInitials(dialog.name->text()) };
        run([&] { Parties::modify(m_dm, iid, party); });
    }
    // A search stays a search; the cursor goes back on the edited row.
    reopenKeepingRow();
}

bool PartyList::remove()
{
    if (!hasRows())
        return false;
    const QSqlRecord row = currentRecord();
    if (!prompter().ask(QStringLiteral("您确定要删除“%1”这条记录吗？").arg(row.value(QStringLiteral("khmc")).toString())))
        return false;
    if (!run([&] { Parties::remove(m_dm, row.value(QStringLiteral("iid")).toLongLong()); }))
        return false;
    runQuery([this] { list().open(); });
    return true;
}

bool PartyList::importFile()
{
    const QString file = FileDialogs::instance().openFile(
        this, QStringLiteral("导入客户信息"), QString(), QStringLiteral("工作表 (*.xls *.csv);;所有文件 (*)"));
    if (file.isEmpty())
        return false;
    Imports::Result result;
    if (!run([&] {
            const Worksheet sheet = WorksheetReader::read(file);
            ProgressWindow progress(this, QStringLiteral("导入数据"), QStringLiteral("正在导入数据，请稍候……"));
            result = Imports::parties(m_dm, sheet, kind(), progress);
        }))
        return false;
    reload();
    prompter().info(Imports::summary(result));
    return true;
}

bool PartyList::editQualification()
{
    if (!hasRows())
        return false;
    const QSqlRecord row = currentRecord();
    return QualificationDialog::edit(m_dm, prompter(),
        Qualifications::Owner::party(row.value(QStringLiteral("khmc")).toString(), row.value(QStringLiteral("bz")).toString()),
        this);
}
