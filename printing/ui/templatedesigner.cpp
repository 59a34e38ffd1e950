/*
 * Edits one bill template in a modal dialog. The scene holds one TemplateGraphicsItem per template
 * item plus one BandGraphicsItem, while m_layout keeps the paper, sheet size and band with its
 * item list always cleared; currentTemplate joins the two. Each edit becomes a command on m_undo,
 * and the commands call back into the items or into applyLayout. Each change of the stack's index
 * refreshes the property panel and restarts a 150 ms single-shot timer that redraws the preview.
 * save checks the template by a JSON round trip before writing, then marks the stack clean, which
 * is the state isModified and reject compare against.
 */
#include "templatedesigner.h"

#include "printdata.h"
#include "prompter.h"
#include "seams.h"
#include "designercommands.h"
#include "designerpanels.h"
#include "templatescene.h"
#include "windowfit.h"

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

    m_view->setObjectName(QStringLiteral("designView"));
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    // Scene units are millimetres, so the view starts at 3.5 pixels per millimetre; zoom
    // multiplies this.
    m_view->scale(3.5, 3.5);
    // The filter catches arrow keys on the view for nudging before the view can scroll with them.
    m_view->installEventFilter(this);
    // The band is created without a parent object; the scene owns it once it is added.
    m_scene->addItem(m_band);
    // Dragging the band becomes a layout change, so it can be undone like a panel edit;
    // changeLayout drops it when nothing differs.
    connect(m_band, &BandGraphicsItem::moved, this, [this](double top) {
        BillTemplate after = m_layout;
        after.band.top = top;
        changeLayout(after, QStringLiteral("移动明细"));
    });

    for (const TemplateItem &item : tmpl.items) {
        auto *g = new TemplateGraphicsItem(item);
        // Wiring comes before adding, so a drag of a loaded item already reaches the undo stack.
        wire(g);
        m_scene->addItem(g);
    }

    auto *bar = new QToolBar(this);
    // The helper sets a shortcut only when keys are given, so palette actions passed empty keys
    // get none.
    auto action = [this, bar](const QString &text, const char *name, const QKeySequence &keys, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("保存"), "actSave", QKeySequence::Save, [this] { save(); });
    // The undo and redo actions come from the stack, so their enabled state and text follow it.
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
    // The new field takes the template's first header field; addItem falls back to "khmc" only
    // when that name is empty.
    action(QStringLiteral("加字段"), "actAddField", {}, [this] { addItem(TemplateItem::Field, m_layout.headerFields().first()); });
    action(QStringLiteral("加直线"), "actAddLine", {}, [this] { addItem(TemplateItem::Line); });
    action(QStringLiteral("加方框"), "actAddBox", {}, [this] { addItem(TemplateItem::Box); });
    bar->addSeparator();
    action(QStringLiteral("放大"), "actZoomIn", QKeySequence::ZoomIn, [this] { zoom(1.25); });
    action(QStringLiteral("缩小"), "actZoomOut", QKeySequence::ZoomOut, [this] { zoom(0.8); });

    auto *tabs = new QTabWidget(this);
    m_itemPanel = new ItemPanel(this);
    m_itemPanel->setFields(tmpl.headerFields());
    m_layoutPanel = new LayoutPanel(this);
    tabs->addTab(m_itemPanel, QStringLiteral("项目属性"));
    tabs->addTab(m_layoutPanel, QStringLiteral("纸张和明细"));
    // A panel edit applies only when exactly one item is selected, the same case in which
    // showSelection fills the panel.
    connect(m_itemPanel, &ItemPanel::edited, this, [this](const TemplateItem &after) {
        const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
        if (selected.size() == 1)
            changeItem(selected.first(), after, QStringLiteral("属性"));
    });
    connect(m_layoutPanel, &LayoutPanel::edited, this, &TemplateDesigner::changeLayout);
    connect(m_layoutPanel, &LayoutPanel::columnAdded, this, &TemplateDesigner::addBandColumn);
    connect(m_layoutPanel, &LayoutPanel::lastColumnRemoved, this, &TemplateDesigner::removeLastBandColumn);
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

    // Edits that come less than 150 ms apart keep restarting the timer, so the preview is drawn
    // once, after the last of them.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(150);
    connect(m_previewTimer, &QTimer::timeout, this, &TemplateDesigner::refreshPreview);
    connect(m_undo, &QUndoStack::indexChanged, this, [this] {
        showSelection();
        m_previewTimer->start();
    });
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &TemplateDesigner::showSelection);

    // applyLayout needs m_layoutPanel, so it runs only after the panels exist; it pushes no
    // command.
    applyLayout(tmpl);
    // The state as loaded is the clean state that isModified and reject compare against.
    m_undo->setClean();
    showSelection();
    // Drawn at once rather than waiting for the timer that applyLayout started.
    refreshPreview();
    // Once its parts are in: they may ask for more than a small screen has.
    WindowFit::resize(this, QSize(1280, 800));
}

TemplateDesigner::~TemplateDesigner()
{
    // The commands go while the scene and the panels still stand.
    m_undo->disconnect(this);
    // With both disconnected, clearing the stack and tearing down the scene cannot call
    // showSelection or restart the timer on a dialog that is being destroyed.
    m_scene->disconnect(this);
    m_undo->clear();
}

void TemplateDesigner::open(const QString &file, TDemoDM &dm, Prompter &prompter, QWidget *parent,
    const QList<PrintSheet> &shown)
{
    BillTemplate tmpl;
    try {
        // A load error is reported, and no dialog is shown.
        tmpl = BillTemplate::load(file);
    } catch (const TemplateError &e) {
        prompter.warn(e.message());
        return;
    }
    // What is being printed, else the last printed bill, else made-up lines.
    QList<PrintSheet> sheets = shown;
    try {
        // The print tables are read only when no sheets were passed and the template has no kind
        // of its own.
        if (sheets.isEmpty() && tmpl.kind.isEmpty())
            sheets = PrintData::readSheets(dm);
    } catch (const QuvoError &) {
        // Print tables that cannot be read are no reason to refuse the designer.
    }
    if (sheets.isEmpty())
        sheets = sampleSheets(tmpl.sheetsPerPage, tmpl.band.rows);
    TemplateDesigner designer(file, tmpl, sheets, prompter, parent);
    // The designer lives on this stack frame for as long as the modal run lasts.
    ModalRunner::instance().run(designer);
}



void TemplateDesigner::wire(TemplateGraphicsItem *item)
{
    connect(item, &TemplateGraphicsItem::edited, this, [this, item](const TemplateItem &before) {
        const TemplateItem after = item->current();
        // The item has already moved or resized itself when it emits. Equal sizes make the step a
        // move; anything else makes it a resize.
        const bool moved = before.rect.size() == after.rect.size();
        m_undo->push(new SetItemCommand(item, before, after, moved ? QStringLiteral("移动") : QStringLiteral("改变大小")));
    });
}

BillTemplate TemplateDesigner::currentTemplate() const
{
    // Items are taken from the scene in ascending stacking order and fill the list that m_layout
    // keeps empty.
    BillTemplate t = m_layout;
    t.items.clear();
    for (TemplateGraphicsItem *g : m_scene->templateItems())
        t.items.append(g->current());
    return t;
}

bool TemplateDesigner::isModified() const
{
    return !m_undo->isClean();
}

TemplateGraphicsItem *TemplateDesigner::addItem(TemplateItem::Kind kind, const QString &field)
{
    TemplateItem item;
    item.kind = kind;
    switch (kind) {
    case TemplateItem::Text:
        item.text = QStringLiteral("文字");
        // Default sizes are in millimetres, and each item is placed at (10, 10); a line runs 50 mm
        // across with zero height.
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
    // push runs the command's redo, so added() already holds the new graphics item.
    m_undo->push(command);
    return command->added().first();
}

void TemplateDesigner::addBandColumn(const QString &field)
{
    BillTemplate after = m_layout;
    double x = 8;
    for (const BandColumn &c : after.band.columns)
        x = std::max(x, c.x + c.width);
    after.band.columns.append({ field, field, x, 20, Qt::AlignLeft | Qt::AlignVCenter });
    changeLayout(after, QStringLiteral("添加明细列"));
}

void TemplateDesigner::removeLastBandColumn()
{
    // With no columns nothing is pushed, so no empty step appears in the undo history.
    if (m_layout.band.columns.isEmpty())
        return;
    BillTemplate after = m_layout;
    after.band.columns.removeLast();
    changeLayout(after, QStringLiteral("删除明细列"));
}

void TemplateDesigner::changeItem(TemplateGraphicsItem *item, const TemplateItem &after, const QString &what)
{
    const TemplateItem before = item->current();
    // Unchanged values push nothing, so moves, resizes and panel edits that change nothing leave
    // no step.
    if (before == after)
        return;
    m_undo->push(new SetItemCommand(item, before, after, what));
}

void TemplateDesigner::changeLayout(const BillTemplate &after, const QString &what)
{
    if (after == m_layout)
        return;
    // Both sides have their items cleared, so the command carries only paper, sheet and band;
    // undoing a layout change leaves the scene's items untouched.
    BillTemplate before = m_layout;
    before.items.clear();
    BillTemplate target = after;
    target.items.clear();
    m_undo->push(new SetLayoutCommand([this](const BillTemplate &t) { applyLayout(t); }, before, target, what));
}

void TemplateDesigner::applyLayout(const BillTemplate &layout)
{
    m_layout = layout;
    m_layout.items.clear();
    // The sheet spans the paper's width and the template's sheet height, not the full paper
    // height.
    m_scene->setSheet(QSizeF(layout.paper.width(), layout.sheetHeight));
    m_band->setBand(layout.band);
    m_layoutPanel->showLayout(m_layout);
    // The panel is refreshed from the stored copy, and the preview is redrawn when the timer fires
    // rather than at once.
    m_previewTimer->start();
}



void TemplateDesigner::showSelection()
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    // With no item selected, or several, the panel is cleared.
    m_itemPanel->showItem(selected.size() == 1 ? std::optional(selected.first()->current()) : std::nullopt);
}


void TemplateDesigner::moveSelected(double dx, double dy)
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    if (selected.isEmpty())
        return;
    // The macro makes one undo step for the whole selection; items that end up unchanged add
    // nothing to it.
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
        // Boxes and text keep at least 1 mm, while a line may go negative because its rect runs
        // from start point to end point. Example: width 2 with dw -5 gives 1 for a box and -3 for
        // a line.
        after.rect.setWidth(std::max(after.kind == TemplateItem::Line ? -2000.0 : 1.0, after.rect.width() + dw));
        after.rect.setHeight(std::max(after.kind == TemplateItem::Line ? -2000.0 : 1.0, after.rect.height() + dh));
        changeItem(g, after, QStringLiteral("改变大小"));
    }
    m_undo->endMacro();
}

void TemplateDesigner::nudgeSelected(double dx, double dy, bool resize)
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    if (selected.isEmpty())
        return;
    QList<TemplateItem> after;
    for (TemplateGraphicsItem *g : selected) {
        TemplateItem item = g->current();
        if (resize) {
            const double least = item.kind == TemplateItem::Line ? -2000.0 : 1.0;
            item.rect.setWidth(std::max(least, item.rect.width() + dx));
            item.rect.setHeight(std::max(least, item.rect.height() + dy));
        } else {
            item.rect.translate(dx, dy);
        }
        after.append(item);
    }
    // The whole selection's new values go into one command, unlike moveSelected, which pushes one
    // command per item inside a macro.
    m_undo->push(new NudgeCommand(resize ? NudgeCommand::Resize : NudgeCommand::Move, selected, after));
}

void TemplateDesigner::deleteSelected()
{
    const QList<TemplateGraphicsItem *> selected = m_scene->selectedTemplateItems();
    if (!selected.isEmpty())
        m_undo->push(new RemoveItemsCommand(m_scene, selected));
}

void TemplateDesigner::copySelected()
{
    // Values are copied, not items, so later edits to the originals do not change what is pasted.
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
    m_clipboard = items; // a second paste lands further on
    // The callback wires each pasted item, so its own drags reach the undo stack.
    m_undo->push(new AddItemsCommand(m_scene, items, QStringLiteral("粘贴"), [this](TemplateGraphicsItem *g) { wire(g); }));
}

bool TemplateDesigner::save()
{
    const BillTemplate t = currentTemplate();
    try {
        // What is saved must load again: the same checks as when printing.
        BillTemplate::fromJson(t.toJson(), m_file);
        t.save(m_file);
    } catch (const TemplateError &e) {
        m_prompter.warn(e.message());
        return false;
    }
    // Only a completed save marks the stack clean.
    m_undo->setClean();
    return true;
}

QImage TemplateDesigner::previewImage(int dpi) const
{
    // Always renders the first page, using the sheets chosen by open.
    return BillRenderer(currentTemplate(), m_previewSheets).pageImage(0, dpi);
}

void TemplateDesigner::refreshPreview()
{
    // The panel uses 72 dpi rather than previewImage's default of 60.
    m_preview->setPixmap(QPixmap::fromImage(previewImage(72)));
    m_preview->adjustSize();
}

void TemplateDesigner::zoom(double factor)
{
    m_view->scale(factor, factor);
}

bool TemplateDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift turns the arrow step into a resize of the selection; each press moves or resizes
        // by one kSnapMm step.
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
            // Other keys pass on to the view untouched.
            return QDialog::eventFilter(watched, event);
        }
        nudgeSelected(dx, dy, resize);
        // Arrow keys are consumed, so the view does not also scroll.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TemplateDesigner::reject()
{
    // Declining the question closes without saving; agreeing and then failing to save keeps the
    // dialog open.
    if (isModified() && m_prompter.ask(QStringLiteral("报表模板已经修改，要保存吗？")) && !save())
        return;
    QDialog::reject();
}
