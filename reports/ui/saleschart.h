#pragma once

#include <QChartView>
#include <QList>
#include <QPair>
#include <QStringList>

class Prompter;

// One chart beside a result grid: the groups as bars (the largest first) or
// amounts by month as lines. It shows what the grid shows and is saved as PNG.
class SalesChart : public QChartView {
    Q_OBJECT
public:
    using Figures = QList<QPair<QString, double>>;

    explicit SalesChart(const QString &objectName, QWidget *parent = nullptr);

    // The `top` largest groups by amount, and the rest summed as "其他".
    static Figures topWithOthers(Figures groups, int top = 15);
    // Every month from `from` to `to` as "yyyy-MM", with the figures of the
    // months found (others 0).
    static QStringList months(const QDate &from, const QDate &to);

    void showBars(const QString &title, const Figures &groups);
    // One line per series over the months.
    void showMonths(const QString &title, const QStringList &months, const QList<QPair<QString, QList<double>>> &series);
    void clear();
    bool savePng(const QString &file);
    // "保存图表": asks for a file and writes the charts side by side as one PNG.
    static void saveAs(const QList<SalesChart *> &charts, Prompter &prompter, QWidget *parent);

    // What the chart shows now, for the tests: the bars, or each line's points.
    const Figures &bars() const { return m_bars; }
    const QList<QPair<QString, QList<double>>> &lines() const { return m_lines; }

private:
    Figures m_bars;
    QList<QPair<QString, QList<double>>> m_lines;
};
