/*
 * Provides the designer's graphics items in a scene whose units are millimetres.
 * TemplateGraphicsItem keeps a TemplateItem whose size lives in m_item while its top-left is the
 * item's position, and current() joins the two. BandGraphicsItem draws the line band and moves
 * only vertically. Both paint through BillRenderer by scaling the painter so its device units land
 * on millimetres, both snap positions to the kSnapMm grid, and both report drags with their before
 * state through edited or moved.
 */
#include "templatescene.h"

#include "billrenderer.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

double snapMm(double v)
{
    // Rounds to the nearest multiple of kSnapMm, with halves rounded away from zero: 2.6 steps
    // becomes 3, and -2.5 steps becomes -3.
    return std::round(v / kSnapMm) * kSnapMm;
}

namespace {

// Paints in millimetres through the renderer, which works in device units.
template <typename Paint> void paintMm(QPainter *painter, Paint paint)
{
    // k is device units per millimetre; at 96 dpi it is about 3.78, and scaling by 1/k makes a
    // renderer distance of k units come out as 1 mm.
    const double k = painter->device()->logicalDpiX() / 25.4;
    painter->save();
    painter->scale(1 / k, 1 / k);
    paint(k);
    painter->restore();
}

QString sampleValue(const QString &field)
{
    // The field name in brackets, such as "[khmc]", stands in for data on the design sheet.
    return QLatin1Char('[') + field + QLatin1Char(']');
}

} // namespace

TemplateGraphicsItem::TemplateGraphicsItem(const TemplateItem &item)
{
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable);
    setItem(item);
}

void TemplateGraphicsItem::setItem(const TemplateItem &item)
{
    // Called before m_item changes because boundingRect depends on its size.
    prepareGeometryChange();
    m_item = item;
    // The position passes through itemChange, so a loaded rect that is off the grid is snapped
    // onto it.
    setPos(item.rect.topLeft());
    update();
}

TemplateItem TemplateGraphicsItem::current() const
{
    TemplateItem t = m_item;
    // m_item keeps the size, but its position may be stale after a drag, so pos() is taken
    // instead.
    t.rect.moveTopLeft(pos());
    return t;
}

QRectF TemplateGraphicsItem::boundingRect() const
{
    const QRectF local(QPointF(0, 0), m_item.rect.size());
    // Normalised because a line's size may be negative, with 1 mm spare on each side for the
    // outline.
    return local.normalized().adjusted(-1, -1, 1, 1);
}

QRectF TemplateGraphicsItem::handle() const
{
    const QPointF corner(m_item.rect.width(), m_item.rect.height());
    // A 2.4 mm square centred on the bottom-right corner, which for a line is its end point.
    return QRectF(corner - QPointF(1.2, 1.2), QSizeF(2.4, 2.4));
}

void TemplateGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    TemplateItem local = m_item;
    local.rect.moveTopLeft(QPointF(0, 0));
    // The renderer draws at the local origin, since the item's position already places it; the
    // bracketed field name is passed as the value.
    paintMm(painter, [&](double k) { BillRenderer::paintItem(*painter, local, sampleValue(local.field), k, 0); });
    if (isSelected()) {
        // A pen width of 0 is cosmetic, so the outline stays one pixel wide at any zoom.
        painter->setPen(QPen(QColor(0, 120, 215), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(QPointF(0, 0), m_item.rect.size()).normalized());
        painter->setBrush(QColor(0, 120, 215));
        painter->drawRect(handle());
    } else if (m_item.kind == TemplateItem::Text || m_item.kind == TemplateItem::Field) {
        painter->setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(QPointF(0, 0), m_item.rect.size()));
    }
}

QVariant TemplateGraphicsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        const QPointF p = value.toPointF();
        return QPointF(snapMm(p.x()), snapMm(p.y()));
    }
    return QGraphicsObject::itemChange(change, value);
}

void TemplateGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_pressed = current();
    // A resize starts only on the handle of an item that is already selected; the press is then
    // accepted, so no move starts.
    m_resizing = isSelected() && handle().contains(event->pos());
    if (m_resizing) {
        event->accept();
        return;
    }
    QGraphicsObject::mousePressEvent(event);
}

void TemplateGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    prepareGeometryChange();
    // The cursor position is in item coordinates, so it gives the new size directly, snapped to
    // the grid.
    double w = snapMm(event->pos().x());
    double h = snapMm(event->pos().y());
    // Only lines may end up with a zero or negative size.
    if (m_item.kind != TemplateItem::Line) {
        w = std::max(w, 1.0);
        h = std::max(h, 1.0);
    }
    m_item.rect.setSize(QSizeF(w, h));
    update();
}

void TemplateGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing)
        QGraphicsObject::mouseReleaseEvent(event);
    m_resizing = false;
    // A click that changed nothing emits nothing, so no undo step is pushed.
    if (!(current() == m_pressed))
        emit edited(m_pressed);
}

BandGraphicsItem::BandGraphicsItem()
{
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    // Placed behind the template items, so they stay clickable where they lie over the band.
    setZValue(-1);
}

void BandGraphicsItem::setBand(const LineBand &band)
{
    prepareGeometryChange();
    m_band = band;
    setPos(0, band.top);
    update();
}

QRectF BandGraphicsItem::boundingRect() const
{
    // Example: columns at x 8 width 30 and x 40 width 25 span 8 to 65 mm; with no columns the box
    // spans 0 to 10 mm.
    double left = 0;
    double right = 10;
    if (!m_band.columns.isEmpty()) {
        left = m_band.columns.first().x;
        for (const BandColumn &c : m_band.columns)
            right = std::max(right, c.x + c.width);
    }
    // The height is the title plus rows times row height, with 1 mm spare on each side.
    return QRectF(left, 0, right - left, m_band.titleHeight + m_band.rows * m_band.rowHeight).adjusted(-1, -1, 1, 1);
}

void BandGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    LineBand local = m_band;
    // top is zeroed because the item's position already carries it.
    local.top = 0;
    // One sample row of bracketed field names shows each column.
    QList<QHash<QString, QString>> sample;
    QHash<QString, QString> row;
    for (const BandColumn &c : local.columns)
        row.insert(c.field, sampleValue(c.field));
    sample.append(row);
    paintMm(painter, [&](double k) { BillRenderer::paintBand(*painter, local, sample, k, 0); });
    if (isSelected()) {
        painter->setPen(QPen(QColor(0, 120, 215), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

QVariant BandGraphicsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange)
        return QPointF(0, snapMm(value.toPointF().y())); // the band moves only up and down
    return QGraphicsObject::itemChange(change, value);
}

void BandGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseReleaseEvent(event);
    // Only a real change of top is reported, so a plain click pushes no command.
    if (pos().y() != m_band.top)
        emit moved(pos().y());
}

TemplateScene::TemplateScene(QObject *parent)
    : QGraphicsScene(parent)
{
}

void TemplateScene::setSheet(const QSizeF &sheetMm)
{
    m_sheet = sheetMm;
    // Leaves 5 mm of margin on each side of the sheet.
    setSceneRect(QRectF(QPointF(-5, -5), sheetMm + QSizeF(10, 10)));
    update();
}

QList<TemplateGraphicsItem *> TemplateScene::templateItems() const
{
    QList<TemplateGraphicsItem *> out;
    // The cast filters out the band; the order is ascending stacking order.
    for (QGraphicsItem *i : items(Qt::AscendingOrder)) {
        if (auto *t = dynamic_cast<TemplateGraphicsItem *>(i))
            out.append(t);
    }
    return out;
}

QList<TemplateGraphicsItem *> TemplateScene::selectedTemplateItems() const
{
    QList<TemplateGraphicsItem *> out;
    for (TemplateGraphicsItem *t : templateItems()) {
        if (t->isSelected())
            out.append(t);
    }
    return out;
}

void TemplateScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, QColor(150, 150, 150));
    const QRectF sheet(QPointF(0, 0), m_sheet);
    painter->fillRect(sheet, Qt::white);
    // Draws one line per whole millimetre, with every tenth darker, up to the sheet's width and
    // height.
    for (int mm = 0; mm <= m_sheet.width(); ++mm) {
        painter->setPen(QPen(mm % 10 == 0 ? QColor(200, 215, 235) : QColor(238, 242, 248), 0));
        painter->drawLine(QPointF(mm, 0), QPointF(mm, m_sheet.height()));
    }
    for (int mm = 0; mm <= m_sheet.height(); ++mm) {
        painter->setPen(QPen(mm % 10 == 0 ? QColor(200, 215, 235) : QColor(238, 242, 248), 0));
        painter->drawLine(QPointF(0, mm), QPointF(m_sheet.width(), mm));
    }
}
