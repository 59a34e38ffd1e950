#include "datepicker.h"

#include "seams.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DatePicker::DatePicker(const QDate &start, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_calendar(new QCalendarWidget(this))
    , m_year(new QLabel(this))
    , m_month(new QLabel(this))
    , m_day(new QLabel(this))
{
    setObjectName(QStringLiteral("DatePicker"));
    setWindowTitle(QStringLiteral("选择日期"));
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setSelectedDate(start);
    m_year->setObjectName(QStringLiteral("lblYear"));
    m_month->setObjectName(QStringLiteral("lblMonth"));
    m_day->setObjectName(QStringLiteral("lblDay"));

    auto *parts = new QHBoxLayout;
    parts->addStretch();
    parts->addWidget(m_year);
    parts->addWidget(new QLabel(QStringLiteral("年"), this));
    parts->addWidget(m_month);
    parts->addWidget(new QLabel(QStringLiteral("月"), this));
    parts->addWidget(m_day);
    parts->addWidget(new QLabel(QStringLiteral("日"), this));
    parts->addStretch();

    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *prevYear = button(QStringLiteral("上年&P"), "btnPrevYear");
    QPushButton *nextYear = button(QStringLiteral("下年&N"), "btnNextYear");
    QPushButton *prevMonth = button(QStringLiteral("上月&S"), "btnPrevMonth");
    QPushButton *nextMonth = button(QStringLiteral("下月&X"), "btnNextMonth");
    QPushButton *ok = button(QStringLiteral("确定&Y"), "btnOk");
    QPushButton *close = button(QStringLiteral("关闭&C "), "btnClose");
    ok->setDefault(true);

    auto *buttons = new QGridLayout;
    buttons->addWidget(prevYear, 0, 0);
    buttons->addWidget(nextYear, 0, 1);
    buttons->addWidget(prevMonth, 0, 2);
    buttons->addWidget(nextMonth, 0, 3);
    buttons->addWidget(ok, 1, 2);
    buttons->addWidget(close, 1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(parts);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);

    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &DatePicker::showParts);
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(prevYear, &QPushButton::clicked, this, [this] { stepYears(-1); });
    connect(nextYear, &QPushButton::clicked, this, [this] { stepYears(1); });
    connect(prevMonth, &QPushButton::clicked, this, [this] { stepMonths(-1); });
    connect(nextMonth, &QPushButton::clicked, this, [this] { stepMonths(1); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showParts();
    m_calendar->setFocus();
}

QDate DatePicker::date() const
{
    return m_calendar->selectedDate();
}

void DatePicker::setDate(const QDate &date)
{
    m_calendar->setSelectedDate(date);
    showParts();
}

void DatePicker::stepYears(int years)
{
    // From 29 February into a year without it: 28 February.
    setDate(date().addYears(years));
}

void DatePicker::stepMonths(int months)
{
    setDate(date().addMonths(months));
}

void DatePicker::showParts()
{
    const QDate d = date();
    m_year->setText(QString::number(d.year()));
    m_month->setText(QString::number(d.month()));
    m_day->setText(QString::number(d.day()));
}

void DatePicker::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showParts();
}

std::optional<QDate> DatePicker::pick(QWidget *parent, const QDate &start)
{
    DatePicker picker(start, parent);
    if (ModalRunner::instance().run(picker) != QDialog::Accepted)
        return std::nullopt;
    return picker.date();
}
