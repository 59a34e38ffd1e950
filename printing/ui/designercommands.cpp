/*
 * Undo commands for the template designer, each holding what it needs to apply and reverse one
 * edit. The add and remove commands hold pointers to graphics items plus a flag saying whether the
 * scene currently has them, and the command deletes the items only when they are out of the scene
 * at its destruction. The set, layout and nudge commands hold before and after copies of
 * TemplateItem or BillTemplate values and reapply one or the other. Nudges of the same kind on the
 * same items merge, so a run of arrow presses undoes in one step.
 */
#include "designercommands.h"

#include "templatescene.h"

AddItemsCommand::AddItemsCommand(TemplateScene *scene, const QList<TemplateItem> &items, const QString &text,
    std::function<void(TemplateGraphicsItem *)> wire)
    : QUndoCommand(text)
    , m_scene(scene)
{
    // The graphics objects are made once, here, so wire connects each only once; they stay outside
    // the scene until the first redo adds them.
    for (const TemplateItem &item : items) {
        auto *g = new TemplateGraphicsItem(item);
        wire(g);
        m_graphics.append(g);
    }
}

AddItemsCommand::~AddItemsCommand()
{
    // Items in the scene belong to it; items out of it (undone, or never redone) belong to this
    // command and are deleted with it.
    if (!m_inScene)
        qDeleteAll(m_graphics);
}

void AddItemsCommand::redo()
{
    // Clearing first leaves the newly added items as the selection.
    m_scene->clearSelection();
    for (TemplateGraphicsItem *g : m_graphics) {
        m_scene->addItem(g);
        g->setSelected(true);
    }
    m_inScene = true;
}

void AddItemsCommand::undo()
{
    for (TemplateGraphicsItem *g : m_graphics)
        m_scene->removeItem(g);
    m_inScene = false;
}

RemoveItemsCommand::RemoveItemsCommand(TemplateScene *scene, const QList<TemplateGraphicsItem *> &items)
    : QUndoCommand(QStringLiteral("删除"))
    , m_scene(scene)
    , m_graphics(items)
{
}

RemoveItemsCommand::~RemoveItemsCommand()
{
    // m_inScene starts true because the items are in the scene when the command is built; after
    // redo they are out and would be deleted here.
    if (!m_inScene)
        qDeleteAll(m_graphics);
}

void RemoveItemsCommand::redo()
{
    for (TemplateGraphicsItem *g : m_graphics)
        m_scene->removeItem(g);
    m_inScene = false;
}

void RemoveItemsCommand::undo()
{
    for (TemplateGraphicsItem *g : m_graphics)
        m_scene->addItem(g);
    m_inScene = true;
}

SetItemCommand::SetItemCommand(TemplateGraphicsItem *item, const TemplateItem &before, const TemplateItem &after,
    const QString &text)
    : QUndoCommand(text)
    , m_graphics(item)
    , m_before(before)
    , m_after(after)
{
}

void SetItemCommand::redo()
{
    m_graphics->setItem(m_after);
}

void SetItemCommand::undo()
{
    m_graphics->setItem(m_before);
}

SetLayoutCommand::SetLayoutCommand(std::function<void(const BillTemplate &)> apply, const BillTemplate &before,
    const BillTemplate &after, const QString &text)
    : QUndoCommand(text)
    , m_apply(std::move(apply))
    , m_before(before)
    , m_after(after)
{
}

void SetLayoutCommand::redo()
{
    m_apply(m_after);
}

void SetLayoutCommand::undo()
{
    m_apply(m_before);
}

NudgeCommand::NudgeCommand(Kind kind, const QList<TemplateGraphicsItem *> &items, const QList<TemplateItem> &after)
    : QUndoCommand(kind == Move ? QStringLiteral("移动") : QStringLiteral("改变大小"))
    , m_kind(kind)
    , m_items(items)
    , m_after(after)
{
    // The before states are read from the items as they stand at construction, before the stack's
    // first redo applies m_after.
    for (TemplateGraphicsItem *g : items)
        m_before.append(g->current());
}

bool NudgeCommand::mergeWith(const QUndoCommand *other)
{
    // The undo stack calls mergeWith only for a command with the same id(), and the id encodes the
    // kind, so other is a NudgeCommand of the same kind.
    const auto *next = static_cast<const NudgeCommand *>(other);
    if (next->m_items != m_items)
        return false;
    // Only the after states are taken over; m_before keeps the states from the first nudge, so one
    // undo returns past all merged nudges.
    m_after = next->m_after;
    return true;
}

void NudgeCommand::redo()
{
    // m_after and m_before are indexed alongside m_items, one state per item in the same order.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setItem(m_after[i]);
}

void NudgeCommand::undo()
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setItem(m_before[i]);
}
