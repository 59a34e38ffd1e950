/*
 * Provides a modal editor for a bill template. The free items live in a graphics scene as
 * TemplateGraphicsItems, while the paper, sheet and detail band settings are held in m_layout with
 * its item list always emptied. Every change, whether from dragging, arrow keys, the two side
 * panels or the tool bar, becomes a command on m_undo. Each move of the stack's index refreshes
 * the item panel and restarts a short timer that redraws the preview. The panels are filled with
 * m_filling set, so their own change signals push nothing back, and currentTemplate joins m_layout
 * with the scene's items for saving and previewing.
 */
#include "templatedesigner.h"

#include "prompter.h"
#include "seams.h"
#include "templatescene.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// A millimetre box from -max to max that steps by kSnapMm. Keyboard tracking is off, so a typed
// value emits valueChanged once when editing ends, which gives one undo command rather than one
// per keystroke.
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

// Maps alignment flags to an index into kAlignNames. Horizontal centre is tested before right, and
// anything else, including plain left, gives 0.
int alignIndex(int align)
{
    if (align & Qt::AlignHCenter)
        return 1;
    if (align & Qt::AlignRight)
        return 2;
    return 0;
}

// The inverse of alignIndex, which always adds vertical centring. An index out of range is
// clamped, so -1 from indexOf on an unknown text gives left.
int alignOf(int index)
{
    const int h[] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
    return h[std::clamp(index, 0, 2)] | Qt::AlignVCenter;
}

// The order left, centre, right must match both alignIndex and alignOf, as well as the combo box
// items built from this list.
const QStringList kAlignNames = { QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右") };

} // namespace

TemplateDesigner::TemplateDesigner(const QString &file, const BillTemplate &tmpl, QList<PrintSheet> previewSheets,
    Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_file(file)
    , m_prompter(prompter)
    , m_previewSheets(std::move(previewSheets))
    , m_scene(new TemplateScene(this))
    , m_view(new QGraphicsView(m_scene, this))
    , m_band(new BandGraphicsItem)
    , m_undo(new QUndoStack(this))
    , m_previewTimer(new QTimer(this))
    , m_preview(new QLabel(this))
{
    setObjectName(QStringLiteral("TemplateDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(tmpl.name.isEmpty() ? file : tmpl.name));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1280, 800);

    m_view->setObjectName(QStringLiteral("designView"));
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    // Scene units are millimetres, so at the start one millimetre shows as 3.5 view units; zoom
    // multiplies from there.
    m_view->scale(3.5, 3.5);
    // The filter takes the arrow keys pressed on the view before the view would scroll with them.
    m_view->installEventFilter(this);
    m_scene->addItem(m_band);
    // Dragging the band reports only its new top. The change goes through changeLayout like a
    // panel edit, so it can be undone.
    connect(m_band, &BandGraphicsItem::moved, this, [this](double top) {
        BillTemplate after = m_layout;
        after.band.top = top;
        changeLayout(after, QStringLiteral("移动明细"));
    });

    // Each item is wired before it is added, so its drags and resizes reach the undo stack.
    for (const TemplateItem &item : tmpl.items) {
        auto *g = new TemplateGraphicsItem(item);
        wire(g);
        m_scene->addItem(g);
    }

    auto *bar = new QToolBar(this);
    // A tool bar helper; an empty key sequence leaves the action without a shortcut.
    auto action = [this, bar](const QString &text, const char *name, const QKeySequence &keys, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("保存"), "actSave", QKeySequence::Save, [this] { save(); });
    // Undo and redo come from the stack itself, so their enabled state and text follow the stack.
    QAction *undo = m_undo->createUndoAction(this, QStringLiteral("撤销"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this, QStringLiteral("重做"));
    redo->setShortcut(QKeySequence::Redo);
    bar->addAction(undo);
    bar->addAction(redo);
    action(QStringLiteral("复制"), "actCopy", QKeySequence::Copy, [this] { copySelected(); });
    action(QStringLiteral("粘贴"), "actPaste", QKeySequence::Paste, [this] { paste(); });
    action(QStringLiteral("删除"), "actDelete", QKeySequence::Delete, [this] { deleteSelected(); });
    bar->addSeparator();
    action(QStringLiteral("加文字"), "actAddText", {}, [this] { addItem(TemplateItem::Text); });
    action(QStringLiteral("加字段"), "actAddField", {}, [this] { addItem(TemplateItem::Field, QStringLiteral("khmc")); });
    action(QStringLiteral("加直线"), "actAddLine", {}, [this] { addItem(TemplateItem::Line); });
    action(QStringLiteral("加方框"), "actAddBox", {}, [this] { addItem(TemplateItem::Box); });
    bar->addSeparator();
    action(QStringLiteral("放大"), "actZoomIn", QKeySequence::ZoomIn, [this] { zoom(1.25); });
    action(QStringLiteral("缩小"), "actZoomOut", QKeySequence::ZoomOut, [this] { zoom(0.8); });

    auto *tabs = new QTabWidget(this);
    tabs->addTab(buildItemPanel(), QStringLiteral("项目属性"));
    tabs->addTab(buildLayoutPanel(), QStringLiteral("纸张和明细"));
    auto *previewScroll = new QScrollArea(this);
    m_preview->setObjectName(QStringLiteral("lblPreview"));
    previewScroll->setWidget(m_preview);
    tabs->addTab(previewScroll, QStringLiteral("预览"));
    tabs->setMinimumWidth(380);

    auto *split = new QSplitter(this);
    split->addWidget(m_view);
    split->addWidget(tabs);
    split->setStretchFactor(0, 1);
    split->setSizes({ 900, 380 });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(split, 1);

    // The timer is single-shot at 150 ms. A burst of changes, such as holding an arrow key,
    // restarts it each time, and the preview is redrawn once they stop.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(150);
    connect(m_previewTimer, &QTimer::timeout, this, &TemplateDesigner::refreshPreview);
    // A push, an undo and a redo all move the index. The item panel catches up here with commands
    // that changed the items directly.
    connect(m_undo, &QUndoStack::indexChanged, this, [this] {
        showSelection();
        m_previewTimer->start();
    });
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &TemplateDesigner::showSelection);

    // The layout is applied before the stack is marked clean. applyLayout pushes no command, so
    // the designer starts unmodified.
    applyLayout(tmpl);
    m_undo->setClean();
    showSelection();
    // The first preview is drawn at once instead of waiting for the timer that applyLayout just
    // started.
    refreshPreview();
}

TemplateDesigner::~TemplateDesigner()
{
    // The commands go while the scene and the panels still stand.
    m_undo->disconnect(this);
    // Both are cut off before clearing, so neither an index change nor a selection change can
    // reach showSelection or the timer during teardown.
    m_scene->disconnect(this);
    m_undo->clear();
}

void TemplateDesigner::open(const QString &file, TDemoDM &dm, Prompter &prompter, QWidget *parent)
{
    BillTemplate tmpl;
    try {
        tmpl = BillTemplate::load(file);
    } catch (const TemplateError &e) {
        prompter.warn(e.message());
        return;
    }
    // The last printed bill, or made-up lines when nothing was printed yet.
    QList<PrintSheet> sheets;
    // Any exception from reading the print tables is swallowed and treated like having no sheets.
    try {
        sheets = readPrintSheets(dm);
    } catch (...) {
    }
    if (sheets.isEmpty())
        sheets = sampleSheets(tmpl.sheetsPerPage, tmpl.band.rows);
    // The designer lives in this scope and runs modally, so it is destroyed as soon as the run
    // returns.
    TemplateDesigner designer(file, tmpl, sheets, prompter, parent);
    ModalRunner::instance().run(designer);
}

QWidget *TemplateDesigner::buildItemPanel()
{
    auto *panel = new QWidget(this);
    auto *form = new QFormLayout(panel);
    m_text = new QLineEdit(panel);
    m_text->setObjectName(QStringLiteral("edItemText"));
    m_field = new QComboBox(panel);
    m_field->setObjectName(QStringLiteral("cbItemField"));
    // Free field items choose from the sheet (tb_khb) columns; detail columns are chosen from
    // lineFields in the layout panel.
    m_field->addItems(BillTemplate::sheetFields());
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
    // Line width uses the same kind of box, but with a 5 mm limit, two decimals and 0.1 steps
    // instead of the snap step.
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

    // Every editor leads to itemPanelEdited, which rebuilds the whole item from all the editors.
    connect(m_text, &QLineEdit::editingFinished, this, &TemplateDesigner::itemPanelEdited);
    connect(m_field, &QComboBox::currentIndexChanged, this, &TemplateDesigner::itemPanelEdited);
    connect(m_font, &QFontComboBox::currentFontChanged, this, &TemplateDesigner::itemPanelEdited);
    for (QDoubleSpinBox *b : { m_size, m_x, m_y, m_w, m_h, m_lineWidth })
        connect(b, &QDoubleSpinBox::valueChanged, this, &TemplateDesigner::itemPanelEdited);
    for (QCheckBox *c : { m_bold, m_italic, m_frame })
        connect(c, &QCheckBox::toggled, this, &TemplateDesigner::itemPanelEdited);
    connect(m_align, &QComboBox::currentIndexChanged, this, &TemplateDesigner::itemPanelEdited);
    return panel;
}

QWidget *TemplateDesigner::buildLayoutPanel()
{
    auto *panel = new QWidget(this);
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

    // The table has five columns: field, title, X, width and alignment. applyLayout writes them
    // and bandTableEdited reads them back in that order.
    m_columns = new QTableWidget(0, 5, panel);
    m_columns->setObjectName(QStringLiteral("tblBandColumns"));
    m_columns->setHorizontalHeaderLabels(
        { QStringLiteral("字段"), QStringLiteral("标题"), QStringLiteral("X"), QStringLiteral("宽"), QStringLiteral("对齐") });
    m_columns->horizontalHeader()->setStretchLastSection(true);
    m_columns->verticalHeader()->setVisible(false);
    form->addRow(m_columns);
    m_newColumn = new QComboBox(panel);
    m_newColumn->setObjectName(QStringLiteral("cbNewColumn"));
    m_newColumn->addItems(BillTemplate::lineFields());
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
        connect(b, &QDoubleSpinBox::valueChanged, this, &TemplateDesigner::layoutPanelEdited);
    for (QSpinBox *b : { m_perPage, m_rows })
        connect(b, &QSpinBox::valueChanged, this, &TemplateDesigner::layoutPanelEdited);
    // cellChanged also fires for each cell that applyLayout sets; m_filling keeps those from
    // becoming edits.
    connect(m_columns, &QTableWidget::cellChanged, this, &TemplateDesigner::bandTableEdited);
    connect(add, &QPushButton::clicked, this, [this] { addBandColumn(m_newColumn->currentText()); });
    connect(remove, &QPushButton::clicked, this, &TemplateDesigner::removeLastBandColumn);
    return panel;
}

void TemplateDesigner::wire(TemplateGraphicsItem *item)
{
    // The item sends its state from before the drag, and current() already holds the new one. An
    // unchanged size is named a move, and any change of size a resize.
    connect(item, &TemplateGraphicsItem::edited, this, [this, item](const TemplateItem &before) {
        const TemplateItem after = item->current();
        const bool moved = before.rect.size() == after.rect.size();
        m_undo->push(new SetItemCommand(item, before, after, moved ? QStringLiteral("移动") : QStringLiteral("改变大小")));
    });
}

BillTemplate TemplateDesigner::currentTemplate() const
{
    // m_layout never holds items, so the items come only from the scene, in the order
    // templateItems gives them.
    BillTemplate t = m_layout;
    t.items.clear();
    for (TemplateGraphicsItem *g : m_scene->templateItems())
        t.items.append(g->current());
    return t;
}

bool TemplateDesigner::isModified() const
{
    // Modified means the stack is away from the index marked clean by the constructor or the last
    // save. Undoing back to that index counts as unmodified.
    return !m_undo->isClean();
}

// New items start at 10,10 mm with a size set by kind. A line runs 50 mm to the right, so its rect
// has zero height.
TemplateGraphicsItem *TemplateDesigner::addItem(TemplateItem::Kind kind, const QString &field)
{
    TemplateItem item;
    item.kind = kind;
    switch (kind) {
    case TemplateItem::Text:
        item.text = QStringLiteral("文字");
        item.rect = QRectF(10, 10, 30, 5);
        break;
    case TemplateItem::Field:
        item.field = field.isEmpty() ? QStringLiteral("khmc") : field;
        item.rect = QRectF(10, 10, 50, 5);
        break;
    case TemplateItem::Line:
        item.rect = QRectF(QPointF(10, 10), QPointF(60, 10));
        break;
    case TemplateItem::Box:
        item.rect = QRectF(10, 10, 40, 10);
        break;
    }
    auto *command = new AddItemsCommand(m_scene, { item }, QStringLiteral("添加"), [this](TemplateGraphicsItem *g) { wire(g); });
    m_undo->push(command);
    // push has already run the command, so the item it created and wired through the callback can
    // be returned here.
    return command->added().first();
}

void TemplateDesigner::addBandColumn(const QString &field)
{
    BillTemplate after = m_layout;
    // A new column starts where the rightmost column ends, or at 8 mm in an empty band. For
    // example, columns at x 8 width 20 and x 30 width 40 put the new one at 70, 20 mm wide and
    // left aligned.
    double x = 8;
    for (const BandColumn &c : after.band.columns)
        x = std::max(x, c.x + c.width);
    after.band.columns.append({ field, field, x, 20, Qt::AlignLeft | Qt::AlignVCenter });
    changeLayout(after, QStringLiteral("添加明细列"));
}

void TemplateDesigner::removeLastBandColumn()
{
    if (m_layout.band.columns.isEmpty())
        return;
    BillTemplate after = m_layout;
    after.band.columns.removeLast();
    changeLayout(after, QStringLiteral("删除明细列"));
}

void TemplateDesigner::changeItem(TemplateGraphicsItem *item, const TemplateItem &after, const QString &what)
{
    const TemplateItem before = item->current();
    // Identical values push nothing, so a panel signal that changes nothing leaves the stack and
    // its clean state alone.
    if (before == after)
        return;
    m_undo->push(new SetItemCommand(item, before, after, what));
}

void TemplateDesigner::changeLayout(const BillTemplate &after, const QString &what)
{
    // Equal layouts push nothing. Both states are stored without items, so undoing a layout change
    // never touches the scene's items.
    if (after == m_layout)
        return;
    BillTemplate before = m_layout;
    before.items.clear();
    BillTemplate target = after;
    target.items.clear();
    // The command re-applies a state through applyLayout, which also refills the panel, the table
    // and the band item.
    m_undo->push(new SetLayoutCommand([this](const BillTemplate &t) { applyLayout(t); }, before, target, what));
}

void TemplateDesigner::applyLayout(const BillTemplate &layout)
{
    m_layout = layout;
    m_layout.items.clear();
    m_scene->setSheet(QSizeF(layout.paper.width(), layout.sheetHeight));
    m_band->setBand(layout.band);
    // m_filling silences layoutPanelEdited and bandTableEdited while the boxes and table are set
    // from the layout. The method itself pushes nothing; the constructor and SetLayoutCommand call
    // it.
    m_filling = true;
    m_paperW->setValue(layout.paper.width());
    m_paperH->setValue(layout.paper.height());
    m_sheetH->setValue(layout.sheetHeight);
    m_perPage->setValue(layout.sheetsPerPage);
    m_rows->setValue(layout.band.rows);
    m_rowH->setValue(layout.band.rowHeight);
    m_bandTop->setValue(layout.band.top);
    m_bandFontSize->setValue(layout.band.font.size);
    m_columns->setRowCount(static_cast<int>(layout.band.columns.size()));
    for (int r = 0; r < layout.band.columns.size(); ++r) {
        const BandColumn &c = layout.band.columns[r];
        const QString cells[] = { c.field, c.title, QString::number(c.x), QString::number(c.width), kAlignNames[alignIndex(c.align)] };
        for (int col = 0; col < 5; ++col)
            m_columns->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    m_filling = false;
    // The preview is only scheduled here, not redrawn.
    m_previewTimer->start();
}

void TemplateDesigner::layoutPanelEdited()
{
    if (m_filling)
        return;
    // The whole layout is rebuilt from every box. The title row takes the detail row height.
    BillTemplate after = m_layout;
    after.paper = QSizeF(m_paperW->value(), m_paperH->value());
    after.sheetHeight = m_sheetH->value();
    after.sheetsPerPage = m_perPage->value();
    after.band.rows = m_rows->value();
    after.band.rowHeight = m_rowH->value();
    after.band.titleHeight = m_rowH->value();
    after.band.top = m_bandTop->value();
    after.band.font.size = m_bandFontSize->value();
    changeLayout(after, QStringLiteral("纸张和明细"));
}

void TemplateDesigner::bandTableEdited()
{
    if (m_filling)
        return;
    BillTemplate after = m_layout;
    // Only rows present in both the table and the layout are read. An unknown field, an X that is
    // not a number, or a width that is not a number or not above zero keeps the old value.
    for (int r = 0; r < m_columns->rowCount() && r < after.band.columns.size(); ++r) {
        auto cell = [this, r](int c) { return m_columns->item(r, c) ? m_columns->item(r, c)->text().trimmed() : QString(); };
        BandColumn &c = after.band.columns[r];
        if (BillTemplate::lineFields().contains(cell(0)))
            c.field = cell(0);
        c.title = cell(1);
        bool ok = false;
        if (const double x = cell(2).toDouble(&ok); ok)
            c.x = x;
        if (const double w = cell(3).toDouble(&ok); ok && w > 0)
            c.width = w;
        // An alignment text outside kAlignNames gives -1 from indexOf, which becomes left.
        c.align = alignOf(static_cast<int>(kAlignNames.indexOf(cell(4))));
    }
    changeLayout(after, QStringLiteral("明细列"));
    // Refilling the table from m_layout puts rejected cells back to the values that were kept.
    applyLayout(m_layout); // shows what was kept of the typed values
}

void TemplateDesigner::showSelection()
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    // The property editors are enabled only when exactly one item is selected. With none or
    // several selected, they are disabled and keep their last values.
    const bool one = selected.size() == 1;
    for (QWidget *w : std::initializer_list<QWidget *> { m_text, m_field, m_font, m_size, m_bold, m_italic, m_align, m_frame,
             m_x, m_y, m_w, m_h, m_lineWidth })
        w->setEnabled(one);
    if (!one)
        return;
    const TemplateItem item = selected.first()->current();
    m_filling = true;
    m_text->setText(item.text);
    m_field->setCurrentText(item.field);
    // After the loop enabled it, the field box stays enabled only for field items.
    m_field->setEnabled(item.kind == TemplateItem::Field);
    // An item with no font family leaves the font box showing its previous font.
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

void TemplateDesigner::itemPanelEdited()
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    if (m_filling || selected.size() != 1)
        return;
    TemplateItem after = selected.first()->current();
    after.text = m_text->text();
    if (after.kind == TemplateItem::Field)
        after.field = m_field->currentText();
    const QString family = m_font->currentFont().family();
    // The family is taken only when the font box itself sent the change. Editing any other
    // property therefore does not give a family-less item the font the box happens to show.
    if (sender() == m_font)
        after.font.family = family;
    after.font.size = m_size->value();
    after.font.bold = m_bold->isChecked();
    after.font.italic = m_italic->isChecked();
    after.align = alignOf(m_align->currentIndex());
    after.frame = m_frame->isChecked();
    after.rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
    after.lineWidth = m_lineWidth->value();
    changeItem(selected.first(), after, QStringLiteral("属性"));
}

void TemplateDesigner::moveSelected(double dx, double dy)
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    if (selected.isEmpty())
        return;
    // All selected items move in one macro, so a single undo reverses the move for all of them.
    // Items whose value would not change add no command.
    m_undo->beginMacro(QStringLiteral("移动"));
    for (TemplateGraphicsItem *g : selected) {
        TemplateItem after = g->current();
        after.rect.translate(dx, dy);
        changeItem(g, after, QStringLiteral("移动"));
    }
    m_undo->endMacro();
}

void TemplateDesigner::resizeSelected(double dw, double dh)
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    if (selected.isEmpty())
        return;
    m_undo->beginMacro(QStringLiteral("改变大小"));
    for (TemplateGraphicsItem *g : selected) {
        TemplateItem after = g->current();
        // Text, field and box items keep at least 1 mm in each direction, so a 1.5 mm width shrunk
        // by 1 becomes 1. A line may shrink through zero to a negative extent, down to -2000,
        // because its rect runs from its start point to its end point.
        after.rect.setWidth(std::max(after.kind == TemplateItem::Line ? -2000.0 : 1.0, after.rect.width() + dw));
        after.rect.setHeight(std::max(after.kind == TemplateItem::Line ? -2000.0 : 1.0, after.rect.height() + dh));
        changeItem(g, after, QStringLiteral("改变大小"));
    }
    m_undo->endMacro();
}

void TemplateDesigner::deleteSelected()
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    if (!selected.isEmpty())
        m_undo->push(new RemoveItemsCommand(m_scene, selected));
}

void TemplateDesigner::copySelected()
{
    // The clipboard is the designer's own list of item values; the system clipboard is not used.
    m_clipboard.clear();
    for (TemplateGraphicsItem *g : m_scene->selectedTemplateItems())
        m_clipboard.append(g->current());
}

void TemplateDesigner::paste()
{
    if (m_clipboard.isEmpty())
        return;
    QList<TemplateItem> items = m_clipboard;
    for (TemplateItem &item : items)
        item.rect.translate(2, 2);
    // Each paste shifts 2 mm right and down from the last one: an item copied at 10,10 pastes at
    // 12,12, then at 14,14.
    m_clipboard = items; // a second paste lands further on
    m_undo->push(new AddItemsCommand(m_scene, items, QStringLiteral("粘贴"), [this](TemplateGraphicsItem *g) { wire(g); }));
}

bool TemplateDesigner::save()
{
    const BillTemplate t = currentTemplate();
    try {
        // What is saved must load again: the same checks as when printing.
        BillTemplate::fromJson(t.toJson(), m_file);
        // The file is written only after the round trip succeeds; a failure at either step leaves
        // the stack modified.
        t.save(m_file);
    } catch (const TemplateError &e) {
        m_prompter.warn(e.message());
        return false;
    }
    // Marking the stack clean here is what stops reject from asking again.
    m_undo->setClean();
    return true;
}

QImage TemplateDesigner::previewImage(int dpi) const
{
    // Renders page 0 from the current template, saved or not, with the sheets given when the
    // designer was opened.
    return BillRenderer(currentTemplate(), m_previewSheets).pageImage(0, dpi);
}

void TemplateDesigner::refreshPreview()
{
    // 72 dpi keeps the image small. The label is resized so that the scroll area covers the whole
    // page.
    m_preview->setPixmap(QPixmap::fromImage(previewImage(72)));
    m_preview->adjustSize();
}

void TemplateDesigner::zoom(double factor)
{
    m_view->scale(factor, factor);
}

bool TemplateDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // Arrow keys on the view move the selection by kSnapMm, or change its size when Shift is held.
    // Returning true keeps the view from scrolling; other keys and events pass on.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool resize = key->modifiers() & Qt::ShiftModifier;
        double dx = 0;
        double dy = 0;
        switch (key->key()) {
        case Qt::Key_Left:
            dx = -kSnapMm;
            break;
        case Qt::Key_Right:
            dx = kSnapMm;
            break;
        case Qt::Key_Up:
            dy = -kSnapMm;
            break;
        case Qt::Key_Down:
            dy = kSnapMm;
            break;
        default:
            return QDialog::eventFilter(watched, event);
        }
        if (resize)
            resizeSelected(dx, dy);
        else
            moveSelected(dx, dy);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TemplateDesigner::reject()
{
    // With unsaved changes, the user is asked to save. If they agree and saving fails, the dialog
    // stays open; if they decline, it closes without saving.
    if (isModified() && m_prompter.ask(QStringLiteral("报表模板已经修改，要保存吗？")) && !save())
        return;
    QDialog::reject();
}
