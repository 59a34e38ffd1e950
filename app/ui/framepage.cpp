#include "framepage.h"

#include <QLabel>
#include <QVBoxLayout>

FramePage::FramePage(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
{
}

PlaceholderPage::PlaceholderPage(const QString &caption, QWidget *parent)
    : FramePage(caption, parent)
{
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(f.pointSize() + 6);
    label->setFont(f);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}
