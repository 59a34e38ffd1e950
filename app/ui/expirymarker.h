#pragma once

#include <QStyledItemDelegate>
#include <functional>

class QTableView;

// Colours the rows of a grid by the expiry date in one of its columns: red for
// a batch past its date, amber for one expiring within the warning period, and
// where asked blue for an expiry that cannot be read (not an empty one).
class ExpiryMarker : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `field` is the query column holding the expiry date; `warnDays` is read
    // at each paint, so a changed setting shows at once.
    // `markUnreadable` (read at each paint too) says whether unreadable ones are marked.
    static void install(QTableView *grid, const QString &field, std::function<int()> warnDays,
        std::function<bool()> markUnreadable = {});

    static QColor expiredColour();
    static QColor soonColour();
    static QColor unreadableColour();
    // "有效期无法识别"
    static QString unreadableNote();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    ExpiryMarker(QObject *parent, const QString &field, std::function<int()> warnDays, std::function<bool()> markUnreadable);
    QString m_field;
    std::function<int()> m_warnDays;
    std::function<bool()> m_markUnreadable;
};
