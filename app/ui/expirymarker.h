#pragma once

#include <QStyledItemDelegate>
#include <functional>

class QTableView;

// Colours the rows of a grid by the expiry date in one of its columns: red for
// a batch past its date, amber for one expiring within the warning period.
class ExpiryMarker : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `field` is the query column holding the expiry date; `warnDays` is read
    // at each paint, so a changed setting shows at once.
    static void install(QTableView *grid, const QString &field, std::function<int()> warnDays);

    static QColor expiredColour();
    static QColor soonColour();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    ExpiryMarker(QObject *parent, const QString &field, std::function<int()> warnDays);
    QString m_field;
    std::function<int()> m_warnDays;
};
