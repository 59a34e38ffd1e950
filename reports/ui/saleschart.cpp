/*
 * Draws the sales figures in a Qt Charts view, either as horizontal bars per group or as lines of
 * values by month, and saves one or more of these views as a PNG. Both draw calls start with
 * clear, which removes the old series and deletes the old axes, so a view holds one drawing at a
 * time. The figures last drawn are kept in m_bars or m_lines. topWithOthers and months are static
 * helpers that prepare the data callers pass in.
 */
#include "saleschart.h"

#include "prompter.h"
#include "seams.h"
#include "textconv.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QDate>
#include <QPainter>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

SalesChart::SalesChart(const QString &objectName, QWidget *parent)
    : QChartView(parent)
{
    setObjectName(objectName);
    setRenderHint(QPainter::Antialiasing);
    setMinimumWidth(320);
    chart()->setMargins(QMargins(2, 2, 2, 2));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    chart()->legend()->setVisible(false);
}

SalesChart::Figures SalesChart::topWithOthers(Figures groups, int top)
{
    // The sort is stable and descending by amount, so groups with equal amounts keep the order
    // they came in.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // With top 3 and amounts 50, 40, 30, 20, 10, the first three stay and "其他" is added with 20 +
    // 10 = 30. With three groups or fewer the sorted list is returned unchanged.
    if (groups.size() <= top)
        return groups;
    double rest = 0;
    for (qsizetype i = top; i < groups.size(); ++i)
        rest += groups[i].second;
    groups.resize(top);
    groups.append({ QStringLiteral("其他"), rest });
    return groups;
}

QStringList SalesChart::months(const QDate &from, const QDate &to)
{
    QStringList out;
    // Starts at the first day of from's month, so a partly covered first month still counts. A
    // range from mid-January to early March gives three labels.
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1))
        out << m.toString(QStringLiteral("yyyy-MM"));
    return out;
}

void SalesChart::clear()
{
    chart()->removeAllSeries();
    // A removed axis is no longer the chart's: it is deleted here, or every new
    // query would leave the old axes behind.
    for (QAbstractAxis *axis : chart()->axes()) {
        chart()->removeAxis(axis);
        delete axis;
    }
    chart()->setTitle(QString());
    m_bars.clear();
    m_lines.clear();
}

void SalesChart::showBars(const QString &title, const Figures &groups)
{
    clear();
    // The right margin is wider than the one set in the constructor. showMonths sets its own
    // margins too, because clear does not reset them.
    chart()->setMargins(QMargins(2, 2, 12, 2));
    m_bars = groups;
    chart()->setTitle(title);
    auto *set = new QBarSet(QStringLiteral("金额"));
    QStringList names;
    // Largest at the top: a horizontal series draws its first category at the bottom.
    for (qsizetype i = groups.size() - 1; i >= 0; --i) {
        *set << groups[i].second;
        // The figure beside the name: drawn on a short bar it would be cut.
        names << QStringLiteral("%1  %2").arg(groups[i].first, TextConv::shortestText(groups[i].second));
    }
    // The bar colour is fixed and the legend stays hidden, since there is only one set.
    set->setColor(QColor(0x3c, 0x78, 0xb4));
    auto *series = new QHorizontalBarSeries;
    series->append(set);
    chart()->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(names);
    categories->setTruncateLabels(false);
    QFont small = categories->labelsFont();
    small.setPointSizeF(8);
    categories->setLabelsFont(small);
    chart()->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto *values = new QValueAxis;
    // Values are labelled without decimals. applyNiceNumbers runs after the axis is attached, when
    // its range comes from the series.
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart()->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    values->applyNiceNumbers();
    chart()->legend()->setVisible(false);
}

void SalesChart::showMonths(const QString &title, const QStringList &months, const QList<QPair<QString, QList<double>>> &series)
{
    clear();
    chart()->setMargins(QMargins(2, 2, 30, 2)); // room for the last month's label
    m_lines = series;
    chart()->setTitle(title);
    auto *axisX = new QCategoryAxis;
    axisX->setTruncateLabels(false);
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Thins the month labels to roughly 12. With 30 months the step is 2 and labels sit at points
    // 0, 2, … 28; with 11 months every month is labelled.
    const qsizetype step = std::max<qsizetype>(1, months.size() / 12);
    for (qsizetype i = 0; i < months.size(); i += step)
        axisX->append(months[i], static_cast<qreal>(i));
    // With a single month the range would be 0 to 0, so the upper end is kept at least 1.
    axisX->setRange(0, std::max<qsizetype>(1, months.size() - 1));
    chart()->addAxis(axisX, Qt::AlignBottom);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart()->addAxis(axisY, Qt::AlignLeft);
    // Both bounds start at 0, so the value axis always includes zero whatever the signs of the
    // figures.
    double low = 0, high = 0;
    for (const auto &[name, points] : series) {
        auto *line = new QLineSeries;
        line->setName(name);
        line->setPointsVisible(true);
        for (qsizetype i = 0; i < points.size(); ++i) {
            line->append(static_cast<qreal>(i), points[i]);
            low = std::min(low, points[i]);
            high = std::max(high, points[i]);
        }
        chart()->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    }
    // When every point is equal to low, for example all zero, the range becomes low to low + 1
    // instead of an empty range.
    axisY->setRange(low, high > low ? high : low + 1);
    axisY->applyNiceNumbers();
    // A legend is shown only when there is more than one line to tell apart.
    chart()->legend()->setVisible(series.size() > 1);
    chart()->legend()->setAlignment(Qt::AlignBottom);
}

void SalesChart::saveAs(const QList<SalesChart *> &charts, Prompter &prompter, QWidget *parent)
{
    QString file = FileDialogs::instance().saveFile(parent, QStringLiteral("保存图表"), QString(), QStringLiteral("PNG 图片 (*.png)"));
    if (file.isEmpty())
        return;
    // Adds the extension when the chosen name lacks it, with the case ignored, so "a.PNG" is kept
    // as it is.
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    QList<QPixmap> shots;
    int width = 0, height = 0;
    // The charts are placed left to right in the order given, each at its current on-screen size.
    // The image is as wide as all of them together and as tall as the tallest.
    for (SalesChart *chart : charts) {
        shots << chart->grab();
        width += shots.last().width();
        height = std::max(height, shots.last().height());
    }
    // An empty list would give a zero-sized pixmap, so each side is kept at least 1.
    QPixmap all(std::max(1, width), std::max(1, height));
    all.fill(Qt::white);
    QPainter painter(&all);
    int x = 0;
    for (const QPixmap &shot : shots) {
        painter.drawPixmap(x, 0, shot);
        x += shot.width();
    }
    painter.end();
    // The outcome is reported to the user either way: the path on success or a warning on failure.
    if (all.save(file, "PNG"))
        prompter.info(QStringLiteral("已导出：%1").arg(file));
    else
        prompter.warn(QStringLiteral("不能写入文件：%1").arg(file));
}

bool SalesChart::savePng(const QString &file)
{
    // Saves only this view, at its current size, and leaves the outcome to the caller through the
    // returned bool.
    return grab().save(file, "PNG");
}
