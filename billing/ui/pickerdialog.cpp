#include "pickerdialog.h"

#include "expirymarker.h"
#include "namedquery.h"
#include "wheelrowfilter.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

PickerDialog::PickerDialog(NamedQuery &query, Setup setup, QWidget *parent)
    : QDialog(parent)
    , m_query(query)
    , m_setup(std::move(setup))
    , m_search(new QLineEdit(this))
    , m_grid(new QTableView(this))
{
    setObjectName(m_setup.objectName);
    setWindowTitle(m_setup.caption);
    if (!m_setup.titleBarButtons)
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_search->setObjectName(QStringLiteral("edSearch"));

    auto *ok = new QPushButton(m_setup.confirmText, this);
    ok->setObjectName(QStringLiteral("btnConfirm"));
    auto *cancel = new QPushButton(m_setup.cancelText, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    find->setObjectName(QStringLiteral("btnSearch"));
    for (QPushButton *b : { ok, cancel, find }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(m_setup.searchLabel, this));
    searchRow->addWidget(m_search, 1);
    if (!m_setup.searchNote.isEmpty())
        searchRow->addWidget(new QLabel(m_setup.searchNote, this));
    searchRow->addWidget(find);
    if (m_setup.remove) {
        auto *del = new QPushButton(QStringLiteral("删除"), this);
        del->setObjectName(QStringLiteral("btnDelete"));
        del->setAutoDefault(false);
        searchRow->addWidget(del);
        connect(del, &QPushButton::clicked, this, &PickerDialog::removeCurrent);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(ok);
    top->addWidget(cancel);
    if (m_setup.groupTitle.isEmpty()) {
        top->addLayout(searchRow, 1);
    } else {
        auto *group = new QGroupBox(m_setup.groupTitle, this);
        group->setLayout(searchRow);
        top->addWidget(group, 1);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    if (!m_setup.sortChoices.isEmpty()) {
        auto *group = new QGroupBox(QStringLiteral("排序条件"), this);
        auto *row = new QHBoxLayout(group);
        m_sort = new QButtonGroup(this);
        for (int i = 0; i < m_setup.sortChoices.size(); ++i) {
            auto *choice = new QRadioButton(m_setup.sortChoices[i], group);
            choice->setObjectName(QStringLiteral("rbSort%1").arg(i));
            choice->setChecked(i == 0);
            m_sort->addButton(choice, i);
            row->addWidget(choice);
        }
        row->addStretch();
        layout->addWidget(group);
    }
    if (m_setup.hint) {
        auto *hint = new QLabel(QStringLiteral("提示：可以用键盘方向键选择记录后，直接回车！"), this);
        hint->setStyleSheet(QStringLiteral("color: red;"));
        layout->addWidget(hint);
    }
    layout->addWidget(m_grid, 1);

    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(&m_query);
    prepareResultGrid(m_grid);
    m_grid->verticalHeader()->setVisible(m_setup.rowNumbers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    setGridColumns(m_grid, m_setup.columns);
    if (!m_setup.expiryField.isEmpty())
        ExpiryMarker::install(m_grid, m_setup.expiryField, m_setup.warnDays);
    m_grid->resizeColumnsToContents();
    m_grid->installEventFilter(this);
    // Enter in the search text goes on to the list, as Tab does.
    m_search->installEventFilter(this);
    setTabOrder(m_search, m_grid);
    if (m_setup.wheelRule)
        WheelRowFilter::install(m_grid);
    if (m_query.rowCount() > 0)
        m_grid->selectRow(0);
    resize(900, 480);

    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(find, &QPushButton::clicked, this, &PickerDialog::runSearch);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { confirm(); });
    if (m_setup.searchOnEveryChange)
        connect(m_search, &QLineEdit::textChanged, this, &PickerDialog::runSearch);
}

int PickerDialog::currentRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    return index.isValid() ? index.row() : (m_query.rowCount() > 0 ? 0 : -1);
}

void PickerDialog::confirm()
{
    if (!m_query.isOpen() || m_query.rowCount() == 0)
        return;
    if (!m_grid->currentIndex().isValid())
        m_grid->selectRow(0);
    accept();
}

void PickerDialog::runSearch()
{
    if (!m_setup.search)
        return;
    m_setup.search(m_search->text(), m_sort ? m_sort->checkedId() : 0);
    if (m_query.rowCount() > 0)
        m_grid->selectRow(0);
}

void PickerDialog::removeCurrent()
{
    if (!m_setup.remove || !m_query.isOpen() || m_query.rowCount() == 0)
        return;
    m_setup.remove(currentRow());
    if (m_query.rowCount() > 0)
        m_grid->selectRow(0);
}

bool PickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_grid || watched == m_search) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_search)
                m_grid->setFocus(Qt::TabFocusReason);
            else
                confirm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PickerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_grid->setFocus();
}
