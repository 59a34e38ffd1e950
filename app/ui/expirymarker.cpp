#include "expirymarker.h"

#include "expiry.h"

#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

ExpiryMarker::ExpiryMarker(QObject *parent, const QString &field, std::function<int()> warnDays,
    std::function<bool()> markUnreadable)
    : QStyledItemDelegate(parent)
    , m_field(field)
    , m_warnDays(std::move(warnDays))
    , m_markUnreadable(std::move(markUnreadable))
{
}

void ExpiryMarker::install(QTableView *grid, const QString &field, std::function<int()> warnDays,
    std::function<bool()> markUnreadable)
{
    grid->setItemDelegate(new ExpiryMarker(grid, field, std::move(warnDays), std::move(markUnreadable)));
}

QColor ExpiryMarker::expiredColour()
{
    return QColor(255, 190, 190);
}

QColor ExpiryMarker::soonColour()
{
    return QColor(255, 232, 160);
}

QColor ExpiryMarker::unreadableColour()
{
    return QColor(190, 215, 255);
}

QString ExpiryMarker::unreadableNote()
{
    return QStringLiteral("有效期无法识别");
}

void ExpiryMarker::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *model = qobject_cast<const QSqlQueryModel *>(index.model());
    if (!model)
        return;
    const int column = model->record().indexOf(m_field);
    if (column < 0)
        return;
    const QString text = model->data(model->index(index.row(), column), Qt::EditRole).toString();
    QColor colour;
    switch (Expiry::of(text, QDate::currentDate(), m_warnDays())) {
    case Expiry::State::Expired:
        colour = expiredColour();
        break;
    case Expiry::State::Soon:
        colour = soonColour();
        break;
    case Expiry::State::Unknown:
        if (m_markUnreadable && m_markUnreadable() && !text.trimmed().isEmpty())
            colour = unreadableColour();
        break;
    case Expiry::State::Fine:
        break;
    }
    if (!colour.isValid())
        return;
    option->backgroundBrush = colour;
    // A selected row keeps its colour, a shade deeper, under dark text: the
    // selection must not hide that a batch is expired or expiring.
    option->palette.setColor(QPalette::Highlight, colour.darker(135));
    option->palette.setColor(QPalette::HighlightedText, Qt::black);
}
