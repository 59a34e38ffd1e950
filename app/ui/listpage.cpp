#include "listpage.h"

#include "busycursor.h"
#include "datefield.h"
#include "guarded.h"
#include "namedquery.h"
#include "pagekeys.h"
#include "textconv.h"
#include "wheelrowfilter.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// How far past the fetched rows the remembered line is looked for.
constexpr int kRememberedSearchRows = 4096;

} // namespace

ListPage::ListPage(const QString &caption, NamedQuery &list, Prompter &prompter, QWidget *parent)
    : FramePage(caption, parent)
    , m_list(list)
    , m_prompter(prompter)
    , m_conditions(new QGroupBox(QStringLiteral("查询条件"), this))
    , m_conditionsLayout(new QGridLayout(m_conditions))
    , m_top(new QHBoxLayout)
    , m_buttons(new QGridLayout)
    , m_choices(new QWidget(this))
    , m_grid(new QTableView(this))
    , m_gridRow(new QSplitter(Qt::Horizontal, this))
    , m_layout(new QVBoxLayout(this))
{
    auto *choices = new QVBoxLayout(m_choices);
    choices->setContentsMargins(0, 0, 0, 0);
    m_choices->setVisible(false);
    m_buttons->setSpacing(4);
    m_top->addWidget(m_conditions, 1);
    m_top->addWidget(m_choices);
    m_top->addLayout(m_buttons);
    m_layout->addLayout(m_top);

    m_grid->setModel(&m_list);
    prepareResultGrid(m_grid);
    m_grid->verticalHeader()->setVisible(false);
    WheelRowFilter::install(m_grid);
    m_gridRow->addWidget(m_grid);
    m_gridRow->setChildrenCollapsible(false);
    m_layout->addWidget(m_gridRow, 1);
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            rememberRow(index.row());
    });
}

void ListPage::rememberRow(int row)
{
    if (hasRows() && row >= 0 && row < m_list.rowCount())
        m_rememberedIid = m_list.value(row, QStringLiteral("iid")).toLongLong();
}

namespace {

// Keeps the parts of a splitter at their shares of its width, whatever the
// width it was first laid out at, until the user drags a handle.
class SplitterShares : public QObject {
public:
    SplitterShares(QSplitter *splitter, QList<int> shares)
        : QObject(splitter)
        , m_splitter(splitter)
        , m_shares(std::move(shares))
    {
        splitter->installEventFilter(this);
        connect(splitter, &QSplitter::splitterMoved, this, [this] { m_userMoved = true; });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && !m_userMoved) {
            const int handles = (m_splitter->count() - 1) * m_splitter->handleWidth();
            const int width = static_cast<QResizeEvent *>(event)->size().width() - handles;
            int total = 0;
            for (int share : m_shares)
                total += share;
            QList<int> sizes;
            for (int share : m_shares)
                sizes << width * share / total;
            m_splitter->setSizes(sizes);
        }
        return false;
    }

private:
    QSplitter *m_splitter;
    QList<int> m_shares;
    bool m_userMoved = false;
};

} // namespace

void ListPage::addBeside(QWidget *widget, int gridShare, int besideShare)
{
    m_gridRow->addWidget(widget);
    m_gridRow->setStretchFactor(0, gridShare);
    m_gridRow->setStretchFactor(m_gridRow->count() - 1, besideShare);
    new SplitterShares(m_gridRow, { gridShare, besideShare });
}

void ListPage::setGridGroup(const QString &title)
{
    auto *box = new QGroupBox(title, m_gridRow);
    box->setObjectName(QStringLiteral("gridGroup"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    m_gridRow->insertWidget(m_gridRow->indexOf(m_grid), box);
    layout->addWidget(m_grid);
}

void ListPage::addBelow(QWidget *widget, int stretch)
{
    m_layout->addWidget(widget, stretch);
}

bool ListPage::hasRows() const
{
    return m_list.isOpen() && m_list.rowCount() > 0;
}

QSqlRecord ListPage::currentRecord() const
{
    if (!hasRows())
        return {};
    const QModelIndex current = m_grid->currentIndex();
    return m_list.record(current.isValid() ? current.row() : 0);
}

void ListPage::restoreRemembered()
{
    if (!hasRows())
        return;
    auto find = [this](int from) {
        for (int r = from; r < m_list.rowCount(); ++r) {
            if (m_list.value(r, QStringLiteral("iid")).toLongLong() == m_rememberedIid)
                return r;
        }
        return -1;
    };
    int row = m_rememberedIid != 0 ? find(0) : -1;
    const int limit = m_list.rowCount() + kRememberedSearchRows;
    while (row < 0 && m_rememberedIid != 0 && m_list.canFetchMore() && m_list.rowCount() < limit) {
        const int from = m_list.rowCount();
        m_list.fetchMore();
        row = find(from);
    }
    row = std::max(row, 0);
    m_grid->setCurrentIndex(m_list.index(row, m_grid->horizontalHeader()->logicalIndex(0)));
    m_grid->selectRow(row);
    m_grid->scrollTo(m_list.index(row, 0));
}

void ListPage::reopenKeepingRow()
{
    rememberRow(m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0);
    runQuery([this] { m_list.open(); });
    restoreRemembered();
}

void ListPage::closeList()
{
    m_list.close();
    if (m_totals)
        m_totals->clear();
}

QLabel *ListPage::addField(const QString &label, QWidget *field, int row, int column, const QString &hint)
{
    auto *caption = new QLabel(label, m_conditions);
    caption->setBuddy(field);
    m_conditionsLayout->addWidget(caption, row, column);
    if (hint.isEmpty()) {
        m_conditionsLayout->addWidget(field, row, column + 1);
        return caption;
    }
    auto *box = new QWidget(m_conditions);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(field, 1);
    auto *note = new QLabel(hint, box);
    note->setStyleSheet(QStringLiteral("color: #0000c0;"));
    line->addWidget(note);
    m_conditionsLayout->addWidget(box, row, column + 1);
    return caption;
}

QLabel *ListPage::addNote(const QString &text, const QString &colour, int row, int column, int span, bool bold)
{
    auto *note = new QLabel(text, m_conditions);
    if (!colour.isEmpty())
        note->setStyleSheet(QStringLiteral("color: %1;%2").arg(colour, bold ? QStringLiteral(" font-weight: bold;") : QString()));
    m_conditionsLayout->addWidget(note, row, column, 1, span);
    return note;
}

QLabel *ListPage::labelOf(const QWidget *field) const
{
    for (QLabel *label : m_conditions->findChildren<QLabel *>()) {
        if (label->buddy() == field)
            return label;
    }
    return nullptr;
}

QLineEdit *ListPage::addTextField(const QString &label, const char *objectName, int row, int column, const QString &hint)
{
    auto *edit = new QLineEdit(m_conditions);
    edit->setObjectName(QLatin1String(objectName));
    addField(label, edit, row, column, hint);
    return edit;
}

DateField *ListPage::addDateField(const QString &label, const char *objectName, int row, int column)
{
    auto *field = new DateField(QLatin1String(objectName), m_conditions);
    field->setMaximumWidth(150);
    addField(label, field, row, column);
    return field;
}

QComboBox *ListPage::addComboField(const QString &label, const char *objectName, int row, int column)
{
    auto *combo = new QComboBox(m_conditions);
    combo->setObjectName(QLatin1String(objectName));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    addField(label, combo, row, column);
    return combo;
}

namespace {

QButtonGroup *radios(QWidget *parent, QBoxLayout *layout, const QList<QPair<QString, const char *>> &choices, int checked)
{
    auto *group = new QButtonGroup(parent);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        auto *radio = new QRadioButton(choices[i].first, parent);
        radio->setObjectName(QLatin1String(choices[i].second));
        radio->setChecked(i == checked);
        group->addButton(radio, static_cast<int>(i));
        layout->addWidget(radio);
    }
    return group;
}

} // namespace

QButtonGroup *ListPage::addChoices(const QString &title, const QList<QPair<QString, const char *>> &choices, int checked)
{
    auto *box = new QGroupBox(title, m_choices);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    m_choices->layout()->addWidget(box);
    m_choices->setVisible(true);
    QButtonGroup *group = radios(box, layout, choices, checked);
    box->setMinimumWidth(box->sizeHint().width());
    return group;
}

QButtonGroup *ListPage::addRadios(const QList<QPair<QString, const char *>> &choices, int checked, int row, int column, int span)
{
    auto *box = new QWidget(m_conditions);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    QButtonGroup *group = radios(box, layout, choices, checked);
    layout->addStretch();
    m_conditionsLayout->addWidget(box, row, column, 1, span);
    return group;
}

QPushButton *ListPage::addButton(const QString &text, const char *objectName, std::function<void()> action)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(objectName));
    if (m_buttonsPerRow == 0) {
        button->setMinimumSize(130, 32);
        m_buttons->addWidget(button, m_buttonCount, 0);
    } else {
        button->setMinimumHeight(28);
        m_buttons->addWidget(button, m_buttonCount / m_buttonsPerRow, m_buttonCount % m_buttonsPerRow);
    }
    ++m_buttonCount;
    connect(button, &QPushButton::clicked, this, std::move(action));
    // The same keys on every list: F5 queries, Ctrl+E exports, Ctrl+S saves.
    if (const QKeySequence keys = PageKeys::forCaption(text); !keys.isEmpty())
        PageKeys::bind(button, keys, this);
    return button;
}

void ListPage::placeButtonsBelow(int perRow)
{
    m_buttonsPerRow = std::max(perRow, 1);
    m_top->removeItem(m_buttons);
    m_layout->insertLayout(1, m_buttons);
}

void ListPage::setColumns(const QList<GridColumn> &columns)
{
    setGridColumns(m_grid, columns);
}

void ListPage::setTotals(const QList<TotalsBar::Total> &totals)
{
    m_totals = new TotalsBar(totals, this);
    m_totals->setObjectName(QStringLiteral("StatusBar1"));
    m_layout->addWidget(m_totals);
}

void ListPage::showSums(SqlStatement &sums, std::initializer_list<Figure> figures)
{
    QSqlQuery &q = sums.exec();
    q.next();
    int i = 0;
    for (Figure f : figures) {
        const QVariant v = q.value(i);
        m_totals->setValue(i++, f == Figure::Money ? TextConv::moneyText(v) : TextConv::sumText(v));
    }
}

bool ListPage::runQuery(const std::function<void()> &build)
{
    m_list.close();
    const bool opened = run(build);
    if (!opened)
        closeList(); // the totals no longer describe a shown list
    m_grid->resizeColumnsToContents();
    return opened;
}

bool ListPage::run(const std::function<void()> &action)
{
    BusyCursor busy;
    return runGuarded(m_prompter, action);
}

void ListPage::exportWith(const std::function<bool(QTableView *, Prompter &)> &exporter)
{
    if (hasRows())
        exporter(m_grid, m_prompter);
}
