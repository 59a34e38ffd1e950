#pragma once

#include <QComboBox>
#include <QStringList>

// Refills an editable list with `items`, keeping what is typed in it.
inline void refillKeepingText(QComboBox *list, const QStringList &items)
{
    const QString typed = list->currentText();
    list->clear();
    list->addItems(items);
    list->setEditText(typed);
}
