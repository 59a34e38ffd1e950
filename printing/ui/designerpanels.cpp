/*
 * Property panels of the template designer: ItemPanel edits one TemplateItem and LayoutPanel the
 * paper, sheet and line band of a BillTemplate. Each panel keeps a copy of what it shows and fills
 * its widgets from it with m_filling set, so changes made by the program emit nothing. A user
 * change builds a modified copy from the kept one plus the widgets and emits it through edited;
 * the panels never change the template themselves.
 */
#include "designerpanels.h"

#include "printdata.h"
#include "templatescene.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// One decimal, arrow steps of the snapping grid, and no keyboard tracking, so valueChanged fires
// once when typing ends rather than on each keystroke.
QDoubleSpinBox *mmBox(QWidget *parent, const char *name, double max = 2000)
{
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(-max, max);
    b->setDecimals(1);
    b->setSingleStep(kSnapMm);
    b->setSuffix(QStringLiteral(" mm"));
    b->setKeyboardTracking(false);
    return b;
}

// Maps Qt horizontal flags to the combo index 0 left, 1 centre, 2 right; centre is tested first,
// and a value with neither flag, 0 included, counts as left. E.g. 0x0004|0x0080 gives 1.
int alignIndex(int align)
{
    if (align & Qt::AlignHCenter)
        return 1;
    if (align & Qt::AlignRight)
        return 2;
    return 0;
}

// Inverse of alignIndex; the index is clamped, so -1 gives left, and the vertical part is always
// centred, so any other vertical flag is replaced on edit.
int alignOf(int index)
{
    const int h[] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
    return h[std::clamp(index, 0, 2)] | Qt::AlignVCenter;
}

// The order must match the indexes of alignIndex and alignOf.
const QStringList kAlignNames = { QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右") };

} // namespace

ItemPanel::ItemPanel(QWidget *parent)
    : QWidget(parent)
{
    QWidget *panel = this;
    auto *form = new QFormLayout(panel);
    m_text = new QLineEdit(panel);
    m_text->setObjectName(QStringLiteral("edItemText"));
    m_field = new QComboBox(panel);
    m_field->setObjectName(QStringLiteral("cbItemField"));
    // This runs before the other widgets exist; setFields touches only m_field and m_filling.
    setFields(PrintData::sheetFields());
    m_font = new QFontComboBox(panel);
    m_font->setObjectName(QStringLiteral("cbItemFont"));
    m_size = new QDoubleSpinBox(panel);
    m_size->setObjectName(QStringLiteral("sbItemFontSize"));
    m_size->setRange(4, 72);
    m_size->setDecimals(1);
    m_size->setSuffix(QStringLiteral(" 磅"));
    m_size->setKeyboardTracking(false);
    m_bold = new QCheckBox(QStringLiteral("粗体"), panel);
    m_bold->setObjectName(QStringLiteral("chkItemBold"));
    m_italic = new QCheckBox(QStringLiteral("斜体"), panel);
    m_italic->setObjectName(QStringLiteral("chkItemItalic"));
    m_align = new QComboBox(panel);
    m_align->setObjectName(QStringLiteral("cbItemAlign"));
    m_align->addItems(kAlignNames);
    m_frame = new QCheckBox(QStringLiteral("加边框"), panel);
    m_frame->setObjectName(QStringLiteral("chkItemFrame"));
    m_x = mmBox(panel, "sbItemX");
    m_y = mmBox(panel, "sbItemY");
    m_w = mmBox(panel, "sbItemW");
    m_h = mmBox(panel, "sbItemH");
    m_lineWidth = mmBox(panel, "sbItemLineWidth", 5);
    m_lineWidth->setDecimals(2);
    m_lineWidth->setSingleStep(0.1);
    auto *styles = new QHBoxLayout;
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_frame);
    form->addRow(QStringLiteral("文字/标签"), m_text);
    form->addRow(QStringLiteral("字段"), m_field);
    form->addRow(QStringLiteral("字体"), m_font);
    form->addRow(QStringLiteral("字号"), m_size);
    form->addRow(QString(), styles);
    form->addRow(QStringLiteral("对齐"), m_align);
    form->addRow(QStringLiteral("左边距 X"), m_x);
    form->addRow(QStringLiteral("上边距 Y"), m_y);
    form->addRow(QStringLiteral("宽"), m_w);
    form->addRow(QStringLiteral("高"), m_h);
    form->addRow(QStringLiteral("线宽"), m_lineWidth);
    form->addRow(new QLabel(QStringLiteral("提示：方向键移动所选项目，Shift+方向键改变大小；拖动右下角的蓝色小方块也可改变大小。"), panel));

    connect(m_text, &QLineEdit::editingFinished, this, &ItemPanel::fieldEdited);
    connect(m_field, &QComboBox::currentIndexChanged, this, &ItemPanel::fieldEdited);
    // The flag marks a family the user picked, so fieldEdited writes the family only then; other
    // edits leave an empty family (the program's Chinese font) empty instead of copying whatever
    // the combo shows.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this] {
        m_fontChosen = true;
        fieldEdited();
        m_fontChosen = false;
    });
    for (QDoubleSpinBox *b : { m_size, m_x, m_y, m_w, m_h, m_lineWidth })
        connect(b, &QDoubleSpinBox::valueChanged, this, &ItemPanel::fieldEdited);
    for (QCheckBox *c : { m_bold, m_italic, m_frame })
        connect(c, &QCheckBox::toggled, this, &ItemPanel::fieldEdited);
    connect(m_align, &QComboBox::currentIndexChanged, this, &ItemPanel::fieldEdited);
}

void ItemPanel::setFields(const QStringList &fields)
{
    // The previous flag is restored rather than cleared, so a call made while filling doesn't end
    // the filling early; clearing and refilling the combo changes its index, which would otherwise
    // emit edited.
    const bool filling = m_filling;
    m_filling = true;
    m_field->clear();
    m_field->addItems(fields);
    m_filling = filling;
}

void ItemPanel::showItem(const std::optional<TemplateItem> &shown)
{
    m_item = shown;
    // With nothing shown the widgets keep their old contents but are disabled, and m_item is
    // empty, so fieldEdited emits nothing.
    const bool one = shown.has_value();
    for (QWidget *w : std::initializer_list<QWidget *> { m_text, m_field, m_font, m_size, m_bold, m_italic, m_align, m_frame,
             m_x, m_y, m_w, m_h, m_lineWidth })
        w->setEnabled(one);
    if (!one)
        return;
    const TemplateItem &item = *shown;
    m_filling = true;
    m_text->setText(item.text);
    m_field->setCurrentText(item.field);
    // Only Field items print a column, so the combo the loop just enabled is disabled again for
    // the others.
    m_field->setEnabled(item.kind == TemplateItem::Field);
    // An empty family leaves the combo's font as it was.
    if (!item.font.family.isEmpty())
        m_font->setCurrentFont(QFont(item.font.family));
    m_size->setValue(item.font.size);
    m_bold->setChecked(item.font.bold);
    m_italic->setChecked(item.font.italic);
    m_align->setCurrentIndex(alignIndex(item.align));
    m_frame->setChecked(item.frame);
    m_x->setValue(item.rect.x());
    m_y->setValue(item.rect.y());
    m_w->setValue(item.rect.width());
    m_h->setValue(item.rect.height());
    m_lineWidth->setValue(item.lineWidth);
    m_filling = false;
}

void ItemPanel::fieldEdited()
{
    if (m_filling || !m_item)
        return;
    // Starting from the shown item carries over the kind and anything not on the panel; each
    // widget then overwrites its part.
    TemplateItem after = *m_item;
    after.text = m_text->text();
    if (after.kind == TemplateItem::Field)
        after.field = m_field->currentText();
    const QString family = m_font->currentFont().family();
    if (m_fontChosen)
        after.font.family = family;
    after.font.size = m_size->value();
    after.font.bold = m_bold->isChecked();
    after.font.italic = m_italic->isChecked();
    after.align = alignOf(m_align->currentIndex());
    after.frame = m_frame->isChecked();
    // For a line, the width and height are the offset from its start corner to its end corner.
    after.rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
    after.lineWidth = m_lineWidth->value();
    // m_item is not updated here; the kept copy changes only through showItem.
    emit edited(after);
}

LayoutPanel::LayoutPanel(QWidget *parent)
    : QWidget(parent)
{
    QWidget *panel = this;
    auto *form = new QFormLayout(panel);
    m_paperW = mmBox(panel, "sbPaperWidth");
    m_paperH = mmBox(panel, "sbPaperHeight", 5000);
    m_sheetH = mmBox(panel, "sbSheetHeight", 5000);
    m_perPage = new QSpinBox(panel);
    m_perPage->setObjectName(QStringLiteral("sbSheetsPerPage"));
    m_perPage->setRange(1, 10);
    m_rows = new QSpinBox(panel);
    m_rows->setObjectName(QStringLiteral("sbBandRows"));
    m_rows->setRange(1, 60);
    m_rowH = mmBox(panel, "sbRowHeight", 50);
    m_bandTop = mmBox(panel, "sbBandTop", 5000);
    m_bandFontSize = new QDoubleSpinBox(panel);
    m_bandFontSize->setObjectName(QStringLiteral("sbBandFontSize"));
    m_bandFontSize->setRange(4, 72);
    m_bandFontSize->setSuffix(QStringLiteral(" 磅"));
    // The integer boxes get no keyboard tracking either, like mmBox.
    for (QSpinBox *b : { m_perPage, m_rows })
        b->setKeyboardTracking(false);
    form->addRow(QStringLiteral("纸宽"), m_paperW);
    form->addRow(QStringLiteral("纸高"), m_paperH);
    form->addRow(QStringLiteral("每联高度"), m_sheetH);
    form->addRow(QStringLiteral("每页联数"), m_perPage);
    form->addRow(QStringLiteral("每联行数"), m_rows);
    form->addRow(QStringLiteral("明细行高"), m_rowH);
    form->addRow(QStringLiteral("明细起始位置"), m_bandTop);
    form->addRow(QStringLiteral("明细字号"), m_bandFontSize);

    // Cells are field, title, X, width and alignment in this order; columnsEdited reads them by
    // these indexes.
    m_columns = new QTableWidget(0, 5, panel);
    m_columns->setObjectName(QStringLiteral("tblBandColumns"));
    m_columns->setHorizontalHeaderLabels(
        { QStringLiteral("字段"), QStringLiteral("标题"), QStringLiteral("X"), QStringLiteral("宽"), QStringLiteral("对齐") });
    m_columns->horizontalHeader()->setStretchLastSection(true);
    m_columns->verticalHeader()->setVisible(false);
    form->addRow(m_columns);
    m_newColumn = new QComboBox(panel);
    m_newColumn->setObjectName(QStringLiteral("cbNewColumn"));
    // Starts with the bill's line fields; showLayout replaces them with those of the template's
    // kind.
    m_newColumn->addItems(PrintData::lineFields());
    auto *add = new QPushButton(QStringLiteral("添加明细列"), panel);
    add->setObjectName(QStringLiteral("btnAddColumn"));
    auto *remove = new QPushButton(QStringLiteral("删除最后一列"), panel);
    remove->setObjectName(QStringLiteral("btnRemoveColumn"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_newColumn, 1);
    row->addWidget(add);
    row->addWidget(remove);
    form->addRow(row);

    for (QDoubleSpinBox *b : { m_paperW, m_paperH, m_sheetH, m_rowH, m_bandTop, m_bandFontSize })
        connect(b, &QDoubleSpinBox::valueChanged, this, &LayoutPanel::fieldsEdited);
    for (QSpinBox *b : { m_perPage, m_rows })
        connect(b, &QSpinBox::valueChanged, this, &LayoutPanel::fieldsEdited);
    connect(m_columns, &QTableWidget::cellChanged, this, &LayoutPanel::columnsEdited);
    // Only emits the chosen field; the table changes when a new layout is shown.
    connect(add, &QPushButton::clicked, this, [this] { emit columnAdded(m_newColumn->currentText()); });
    connect(remove, &QPushButton::clicked, this, &LayoutPanel::lastColumnRemoved);
}

void LayoutPanel::showLayout(const BillTemplate &layout)
{
    // The choices are refilled only when the kind changes or the list is empty, so the user's pick
    // survives other updates.
    const bool newKind = layout.kind != m_layout.kind || m_newColumn->count() == 0;
    m_layout = layout;
    m_filling = true;
    if (newKind) {
        m_newColumn->clear();
        m_newColumn->addItems(layout.lineFields());
    }
    m_paperW->setValue(layout.paper.width());
    m_paperH->setValue(layout.paper.height());
    m_sheetH->setValue(layout.sheetHeight);
    m_perPage->setValue(layout.sheetsPerPage);
    m_rows->setValue(layout.band.rows);
    m_rowH->setValue(layout.band.rowHeight);
    m_bandTop->setValue(layout.band.top);
    m_bandFontSize->setValue(layout.band.font.size);
    // Each setItem fires cellChanged; m_filling keeps columnsEdited from taking it as a user edit.
    m_columns->setRowCount(static_cast<int>(layout.band.columns.size()));
    for (int r = 0; r < layout.band.columns.size(); ++r) {
        const BandColumn &c = layout.band.columns[r];
        const QString cells[] = { c.field, c.title, QString::number(c.x), QString::number(c.width), kAlignNames[alignIndex(c.align)] };
        for (int col = 0; col < 5; ++col)
            m_columns->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    m_filling = false;
}

void LayoutPanel::fieldsEdited()
{
    if (m_filling)
        return;
    // Copying m_layout carries over the items, the columns and the band fonts except the size set
    // below.
    BillTemplate after = m_layout;
    after.paper = QSizeF(m_paperW->value(), m_paperH->value());
    after.sheetHeight = m_sheetH->value();
    after.sheetsPerPage = m_perPage->value();
    after.band.rows = m_rows->value();
    after.band.rowHeight = m_rowH->value();
    // There is no title height box, so the title row takes the row height and any other
    // titleHeight is replaced on an edit here.
    after.band.titleHeight = m_rowH->value();
    after.band.top = m_bandTop->value();
    after.band.font.size = m_bandFontSize->value();
    emit edited(after, QStringLiteral("纸张和明细"));
}

void LayoutPanel::columnsEdited()
{
    if (m_filling)
        return;
    BillTemplate after = m_layout;
    // Table rows and band columns match after showLayout; the bound guards against either being
    // longer.
    for (int r = 0; r < m_columns->rowCount() && r < after.band.columns.size(); ++r) {
        auto cell = [this, r](int c) { return m_columns->item(r, c) ? m_columns->item(r, c)->text().trimmed() : QString(); };
        BandColumn &c = after.band.columns[r];
        // The trimmed name is kept only if it is one of the kind's line fields; otherwise the old
        // field stays.
        if (m_layout.lineFields().contains(cell(0)))
            c.field = cell(0);
        c.title = cell(1);
        bool ok = false;
        // Text that does not parse keeps the old value; the width must also be positive, so "0" or
        // "-3" keeps the old width.
        if (const double x = cell(2).toDouble(&ok); ok)
            c.x = x;
        if (const double w = cell(3).toDouble(&ok); ok && w > 0)
            c.width = w;
        // Text other than the three names gives index -1, which alignOf turns into left.
        c.align = alignOf(static_cast<int>(kAlignNames.indexOf(cell(4))));
    }
    // Emitted on every user cell change, even when nothing was kept.
    emit edited(after, QStringLiteral("明细列"));
    // Refilling from m_layout puts rejected cells back to their kept values; if the receiver of
    // edited has already shown a new layout, that one is shown.
    showLayout(m_layout); // shows what was kept of the typed values
}
