#pragma once

#include "framepage.h"
#include "gridcolumns.h"
#include "totalsbar.h"

#include <QSqlRecord>
#include <functional>

class DateField;
class NamedQuery;
class Prompter;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableView;
class QVBoxLayout;
class SqlStatement;

// The machine every list page is: a "查询条件" group of filter fields, a row of
// buttons, the result grid on a named query of the data module, the totals bar
// under it, and the line the user last clicked (by iid), found again when the
// list is run anew. A page adds its fields, its conditions and its buttons.
class ListPage : public FramePage {
    Q_OBJECT
public:
    ListPage(const QString &caption, NamedQuery &list, Prompter &prompter, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    NamedQuery &list() const { return m_list; }
    TotalsBar *totals() const { return m_totals; }
    // The list is open and holds at least one row: what row actions need.
    bool hasRows() const;
    // The grid's current row (the first when none is current); empty without rows.
    QSqlRecord currentRecord() const;
    // The iid of the row last clicked (0 when none).
    qint64 rememberedIid() const { return m_rememberedIid; }
    // Puts the cursor on the remembered row when it is among the rows fetched so
    // far or the next few thousand; else on the first row.
    void restoreRemembered();
    // Empties the grid and blanks the totals.
    void closeList();
    // Opens the list again with the text it had (after an edit), the cursor
    // back on the row it was on.
    void reopenKeepingRow();

protected:
    // The conditions group and the place of a field in it (label, then field).
    QGroupBox *conditionsGroup() const { return m_conditions; }
    QLineEdit *addTextField(const QString &label, const char *objectName, int row, int column, const QString &hint = {});
    DateField *addDateField(const QString &label, const char *objectName, int row, int column);
    QComboBox *addComboField(const QString &label, const char *objectName, int row, int column);
    // Returns the label, whose buddy the field is.
    QLabel *addField(const QString &label, QWidget *field, int row, int column, const QString &hint = {});
    // A group of radios beside the conditions; the first `checked` is ticked.
    QButtonGroup *addChoices(const QString &title, const QList<QPair<QString, const char *>> &choices, int checked);
    // A radio group inside the conditions at (row, column).
    QButtonGroup *addRadios(const QList<QPair<QString, const char *>> &choices, int checked, int row, int column, int span);
    // A line of text in the conditions at (row, column), in `colour` ("#d00000" for
    // the red hints; empty: the usual text colour).
    QLabel *addNote(const QString &text, const QString &colour, int row, int column, int span, bool bold = false);
    // The label of a field added above.
    QLabel *labelOf(const QWidget *field) const;
    QPushButton *addButton(const QString &text, const char *objectName, std::function<void()> action);
    // For a narrow page: the buttons go under the conditions, `perRow` to a row,
    // instead of in a column beside them. Call before adding buttons.
    void placeButtonsBelow(int perRow);
    void setColumns(const QList<GridColumn> &columns);
    void setTotals(const QList<TotalsBar::Total> &totals);
    // A part of the page under the totals (the tabs of the summary page, say).
    void addBelow(QWidget *widget, int stretch = 0);
    // A part of the page to the right of the grid (a chart, say), the two sharing the width.
    // The grid and the widget share the width as gridShare : besideShare.
    void addBeside(QWidget *widget, int gridShare = 3, int besideShare = 2);
    // Frames the grid in a group box with this title.
    void setGridGroup(const QString &title);
    // Remembers the row's iid as a click does (for a row reached by keyboard).
    void rememberRow(int row);
    // How a total is shown: a plain sum, or money (a leftover under half a 分 as 0).
    enum class Figure { Sum, Money };
    // Runs `sums` (a one-row select, its conditions bound) and shows its columns,
    // in order, in the totals bar. Throws DatabaseError.
    void showSums(SqlStatement &sums, std::initializer_list<Figure> figures);
    // A page's "查询": closes the list, runs `build` (conditions, list, sums) as
    // run() does, empties the list and its totals when it failed, and fits the
    // columns. False when it failed (said).
    bool runQuery(const std::function<void()> &build);
    // Runs a page action with the busy cursor, showing the program's errors.
    bool run(const std::function<void()> &action);
    // The export buttons: nothing unless the list has rows.
    void exportWith(const std::function<bool(QTableView *, Prompter &)> &exporter);

    Prompter &prompter() const { return m_prompter; }

private:
    NamedQuery &m_list;
    Prompter &m_prompter;
    QGroupBox *m_conditions;
    QGridLayout *m_conditionsLayout;
    QHBoxLayout *m_top;
    QGridLayout *m_buttons;
    int m_buttonsPerRow = 0; // 0: one column beside the conditions
    int m_buttonCount = 0;
    QWidget *m_choices;
    QTableView *m_grid;
    QSplitter *m_gridRow;
    TotalsBar *m_totals = nullptr;
    QVBoxLayout *m_layout;
    qint64 m_rememberedIid = 0;
};
