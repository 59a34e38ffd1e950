#include "totalsbar.h"

#include <QHBoxLayout>
#include <QLabel>

TotalsBar::TotalsBar(const QList<Total> &totals, QWidget *parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // With many figures the captions take only their text's width, so the bar
    // still fits a 1366-pixel screen.
    const bool many = totals.size() > 3;
    auto panel = [this, layout, many](const QString &text, int stretch) {
        auto *label = new QLabel(text, this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (!many || text.isEmpty())
            label->setMinimumWidth(120);
        layout->addWidget(label, stretch);
        return label;
    };
    for (qsizetype i = 0; i < totals.size(); ++i) {
        panel(totals[i].caption, 0);
        QLabel *value = panel(QString(), i == totals.size() - 1 ? 1 : 0); // the last one takes the room left
        value->setObjectName(totals[i].valueObjectName);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_values.append(value);
    }
}

void TotalsBar::setValue(int index, const QString &text)
{
    m_values.at(index)->setText(text);
}

QString TotalsBar::value(int index) const
{
    return m_values.at(index)->text();
}

void TotalsBar::clear()
{
    for (QLabel *v : m_values)
        v->clear();
}
