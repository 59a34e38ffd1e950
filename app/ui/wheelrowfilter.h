#pragma once

#include <QObject>

class QAbstractItemView;

// While a result grid has the focus, a wheel step moves its current row by one
// (away from the user: up; towards: down) instead of scrolling the grid.
class WheelRowFilter : public QObject {
    Q_OBJECT
public:
    static void install(QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelRowFilter(QAbstractItemView *view);
    QAbstractItemView *m_view;
    int m_pending = 0;
};
