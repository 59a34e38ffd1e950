#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QLabel;

// "选择日期": a month calendar with year and month steps. The result is the
// selected date; callers write it as "yyyy-MM-dd".
class DatePicker : public QDialog {
    Q_OBJECT
public:
    explicit DatePicker(const QDate &start = QDate::currentDate(), QWidget *parent = nullptr);

    QDate date() const;
    void setDate(const QDate &date);
    // Year or month steps keep the day, or take the month's last day when it is shorter.
    void stepYears(int years);
    void stepMonths(int months);

    // Runs the picker; an empty optional when it was closed without "确定&Y".
    static std::optional<QDate> pick(QWidget *parent, const QDate &start = QDate::currentDate());

protected:
    void changeEvent(QEvent *event) override;

private:
    void showParts();

    QCalendarWidget *m_calendar;
    QLabel *m_year;
    QLabel *m_month;
    QLabel *m_day;
};
