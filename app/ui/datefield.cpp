#include "datefield.h"

#include "datepicker.h"
#include "textconv.h"

#include <QLineEdit>

DateField::DateField(const QString &objectName, QWidget *parent)
    : LookupField(objectName, parent)
{
    connect(this, &LookupField::buttonClicked, this, &DateField::pick);
}

void DateField::pick()
{
    if (const auto date = DatePicker::pick(this)) {
        setText(TextConv::dateText(*date));
        if (m_next)
            m_next->setFocus();
    }
    hideButton();
}

void DateField::setPeriod(DateField *from, DateField *to, int daysBack)
{
    const QDate today = QDate::currentDate();
    from->setText(TextConv::dateText(today.addDays(-daysBack)));
    to->setText(TextConv::dateText(today));
}
