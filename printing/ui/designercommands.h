#pragma once

#include "billtemplate.h"

#include <QList>
#include <QUndoCommand>
#include <functional>

class TemplateGraphicsItem;
class TemplateScene;

// Undo commands of the designer.
class AddItemsCommand : public QUndoCommand {
public:
    AddItemsCommand(TemplateScene *scene, const QList<TemplateItem> &items, const QString &text,
        std::function<void(TemplateGraphicsItem *)> wire);
    ~AddItemsCommand() override;
    void redo() override;
    void undo() override;
    const QList<TemplateGraphicsItem *> &added() const { return m_graphics; }

private:
    TemplateScene *m_scene;
    QList<TemplateGraphicsItem *> m_graphics;
    bool m_inScene = false;
};

class RemoveItemsCommand : public QUndoCommand {
public:
    RemoveItemsCommand(TemplateScene *scene, const QList<TemplateGraphicsItem *> &items);
    ~RemoveItemsCommand() override;
    void redo() override;
    void undo() override;

private:
    TemplateScene *m_scene;
    QList<TemplateGraphicsItem *> m_graphics;
    bool m_inScene = true;
};

// Moves, resizes or changes one item.
class SetItemCommand : public QUndoCommand {
public:
    SetItemCommand(TemplateGraphicsItem *item, const TemplateItem &before, const TemplateItem &after, const QString &text);
    void redo() override;
    void undo() override;

private:
    TemplateGraphicsItem *m_graphics;
    TemplateItem m_before;
    TemplateItem m_after;
};

// Changes the paper, the sheet or the line band.
class SetLayoutCommand : public QUndoCommand {
public:
    SetLayoutCommand(std::function<void(const BillTemplate &)> apply, const BillTemplate &before,
        const BillTemplate &after, const QString &text);
    void redo() override;
    void undo() override;

private:
    std::function<void(const BillTemplate &)> m_apply;
    BillTemplate m_before;
    BillTemplate m_after;
};

// An arrow-key nudge of the selected items. Nudges of the same items in the
// same way (moving, or resizing) follow each other into one undo step.
class NudgeCommand : public QUndoCommand {
public:
    enum Kind { Move = 1, Resize = 2 };
    NudgeCommand(Kind kind, const QList<TemplateGraphicsItem *> &items, const QList<TemplateItem> &after);
    int id() const override { return 0x4e00 + m_kind; }
    bool mergeWith(const QUndoCommand *other) override;
    void redo() override;
    void undo() override;

private:
    Kind m_kind;
    QList<TemplateGraphicsItem *> m_items;
    QList<TemplateItem> m_before;
    QList<TemplateItem> m_after;
};
