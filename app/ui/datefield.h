#pragma once

#include "lookupfield.h"

// A date field with its ">>>" button: the button (shown while the field has the
// focus) opens the date picker; the picked date is written as "yyyy-MM-dd" and
// the focus moves on to the next field, when there is one (a "from" date moves
// to its "to" date).
class DateField : public LookupField {
    Q_OBJECT
public:
    explicit DateField(const QString &objectName, QWidget *parent = nullptr);
    void setNext(QWidget *next) { m_next = next; }
    // Runs the picker as the button does.
    void pick();
    // The usual default of a from/to pair: `daysBack` days ago to today.
    static void setPeriod(DateField *from, DateField *to, int daysBack);

private:
    QWidget *m_next = nullptr;
};
