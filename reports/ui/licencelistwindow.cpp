#include "licencelistwindow.h"

#include "comboboxes.h"
#include "expirymarker.h"
#include "gridexport.h"
#include "gridprint.h"
#include "guarded.h"
#include "listpage.h"
#include "namedquery.h"
#include "prompter.h"
#include "qualitycheck.h"
#include "seams.h"
#include "tdemodm.h"
#include "textconv.h"
#include "tglobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

class LicenceListView : public ListPage {
public:
    LicenceListView(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent)
        : ListPage(QStringLiteral("证照效期"), *dm.qzzxq, prompter, parent)
        , m_global(global)
    {
        conditionsGroup()->setTitle(QStringLiteral("查询条件(不输入条件则查询所有证照)"));
        m_kind = addComboField(QStringLiteral("证照类别"), "cbLicenceKind", 0, 0);
        m_kind->addItem(QStringLiteral("全部"));
        m_kind->addItems(LicenceList::licenceKinds());
        m_holder = addTextField(QStringLiteral("单位或商品"), "edHolder", 0, 2);
        m_due = addComboField(QStringLiteral("效期"), "cbDue", 1, 0);
        m_due->addItems({ QStringLiteral("全部"), QStringLiteral("已过期"), QStringLiteral("即将到期"),
            QStringLiteral("已过期或即将到期") });
        m_state = addComboField(QStringLiteral("首营审核状态"), "cbState", 1, 2);
        m_state->addItems({ QStringLiteral("全部"), QualityCheck::kPending, QualityCheck::kApproved, QualityCheck::kStopped });
        QLabel *legend = addNote(QString(), QString(), 2, 0, 4);
        legend->setObjectName(QStringLiteral("lblExpiryLegend"));
        legend->setText(QStringLiteral("红色：已过期　黄色：%1 天内到期").arg(global.licenceWarningDays()));
        grid()->setObjectName(QStringLiteral("DBGrid1"));
        setColumns({ { QStringLiteral("zzlx"), QStringLiteral("证照类别") }, { QStringLiteral("lb"), QStringLiteral("类别") },
            { QStringLiteral("cyr"), QStringLiteral("单位或商品") }, { QStringLiteral("zzbh"), QStringLiteral("证照编号") },
            { QStringLiteral("yxq"), QStringLiteral("有效期至") }, { QStringLiteral("sysd"), QStringLiteral("剩余天数") },
            { QStringLiteral("shzt"), QStringLiteral("首营审核状态") } });
        ExpiryMarker::install(grid(), QStringLiteral("yxq"), [this] { return m_global.licenceWarningDays(); });
    }

    bool query()
    {
        return runQuery([this] {
            LicenceList::ListFilter f;
            if (m_kind->currentIndex() > 0)
                f.licenceKind = m_kind->currentText();
            f.holder = m_holder->text();
            if (m_state->currentIndex() > 0)
                f.state = m_state->currentText();
            f.due = static_cast<LicenceList::ListFilter::Due>(m_due->currentIndex());
            LicenceList::openList(list(), f, QDate::currentDate(), m_global.licenceWarningDays());
        });
    }

    QString describe() const
    {
        QStringList parts;
        for (QComboBox *c : { m_kind, m_due, m_state }) {
            if (c->currentIndex() > 0)
                parts << c->currentText();
        }
        if (!m_holder->text().isEmpty())
            parts << m_holder->text();
        return parts.isEmpty() ? QStringLiteral("全部证照") : parts.join(QStringLiteral("，"));
    }

    using ListPage::addButton;
    using ListPage::exportWith;

private:
    TGlobal &m_global;
    QComboBox *m_kind;
    QLineEdit *m_holder;
    QComboBox *m_due;
    QComboBox *m_state;
};

void LicenceListWindow::open(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent)
{
    LicenceListWindow window(dm, global, prompter, parent);
    ModalRunner::instance().run(window);
}

LicenceListWindow::LicenceListWindow(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_global(global)
{
    setObjectName(QStringLiteral("LicenceListWindow"));
    setWindowTitle(QStringLiteral("证照效期"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    m_list = new LicenceListView(dm, global, prompter, this);
    layout->addWidget(m_list);
    m_list->addButton(QStringLiteral("查询"), "btnQuery", [this] { query(); });
    m_list->addButton(QStringLiteral("导出Excel"), "btnExport", [this] { m_list->exportWith(GridExport::toXls); });
    m_list->addButton(QStringLiteral("打印"), "btnPrint", [this] { print(); });
    m_list->addButton(QStringLiteral("返回"), "btnReturn", [this] { reject(); });
    query();
}

LicenceListWindow::~LicenceListWindow()
{
    m_list->closeList();
}

bool LicenceListWindow::query()
{
    return m_list->query();
}

void LicenceListWindow::print()
{
    if (!m_list->hasRows())
        return;
    GridPrint::preview(m_list->grid(), QStringLiteral("证照效期"), m_list->describe(),
        QStringLiteral("打印日期：%1").arg(TextConv::dateText(QDate::currentDate())));
}

LicenceWarningDialog::LicenceWarningDialog(const QList<LicenceList::Due> &due, int warnDays, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LicenceWarningDialog"));
    setWindowTitle(QStringLiteral("证照效期提示"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(LicenceList::dueSummary(due, warnDays), this);
    title->setObjectName(QStringLiteral("lblSummary"));
    layout->addWidget(title);
    auto *table = new QTableWidget(int(due.size()), 5, this);
    table->setObjectName(QStringLiteral("tblDue"));
    table->setHorizontalHeaderLabels({ QStringLiteral("证照类别"), QStringLiteral("单位或商品"), QStringLiteral("证照编号"),
        QStringLiteral("有效期至"), QStringLiteral("剩余天数") });
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    for (int r = 0; r < due.size(); ++r) {
        const LicenceList::Due &d = due[r];
        const QStringList texts { d.licenceKind, d.holder, d.number, d.until, QString::number(d.daysLeft) };
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setBackground(d.daysLeft < 0 ? ExpiryMarker::expiredColour() : ExpiryMarker::soonColour());
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);
    auto *row = new QHBoxLayout;
    m_silence = new QCheckBox(QStringLiteral("今天不再提示"), this);
    m_silence->setObjectName(QStringLiteral("cbSilence"));
    row->addWidget(m_silence);
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    row->addWidget(ok);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool LicenceWarningDialog::silencedForToday() const
{
    return m_silence->isChecked();
}

QString LicenceWarningDialog::atLogin(TDemoDM &dm, TGlobal &global, QWidget *parent, const QDate &today)
{
    const int days = global.licenceWarningDays();
    const QList<LicenceList::Due> due = LicenceList::due(dm, today, days);
    if (due.isEmpty())
        return {};
    const QString todayText = TextConv::dateText(today);
    if (global.strzzbts != todayText) {
        LicenceWarningDialog dialog(due, days, parent);
        ModalRunner::instance().run(dialog);
        if (dialog.silencedForToday()) {
            global.strzzbts = todayText;
            global.save();
        }
    }
    return LicenceList::dueSummary(due, days);
}
