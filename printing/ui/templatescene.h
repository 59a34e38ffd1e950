#pragma once

#include "billtemplate.h"

#include <QGraphicsObject>
#include <QGraphicsScene>

class QUndoStack;

// Scene units are millimetres; the sheet starts at (0, 0).
constexpr double kSnapMm = 0.5;
double snapMm(double v);

// One item of the template on the design sheet.
class TemplateGraphicsItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit TemplateGraphicsItem(const TemplateItem &item);

    const TemplateItem &item() const { return m_item; }
    // The item with its current position from the scene.
    TemplateItem current() const;
    void setItem(const TemplateItem &item);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // A mouse move or resize ended: the item went from `before` to its current state.
    void edited(const TemplateItem &before);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF handle() const;

    TemplateItem m_item; // rect's position is kept in pos()
    TemplateItem m_pressed;
    bool m_resizing = false;
};

// The line band: its titles and rows; dragged up and down to move it.
class BandGraphicsItem : public QGraphicsObject {
    Q_OBJECT
public:
    BandGraphicsItem();
    void setBand(const LineBand &band);
    const LineBand &band() const { return m_band; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void moved(double top);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    LineBand m_band;
};

// The sheet with its millimetre grid.
class TemplateScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit TemplateScene(QObject *parent = nullptr);
    void setSheet(const QSizeF &sheetMm);
    QList<TemplateGraphicsItem *> templateItems() const;
    QList<TemplateGraphicsItem *> selectedTemplateItems() const;

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    QSizeF m_sheet;
};
