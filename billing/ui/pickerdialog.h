#pragma once

#include "gridcolumns.h"

#include <QDialog>
#include <functional>

class NamedQuery;
class QButtonGroup;
class QLineEdit;
class QTableView;

// The one base of the pickers: a search field over a grid that shows a named
// query the caller prepared. "确定"/"选择" accepts with the grid's current row,
// "取消"/"返回" rejects. Each kind of picker is a configuration of this dialog.
class PickerDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString objectName;
        QString caption;
        QString searchLabel;
        QString confirmText = QStringLiteral("确定");
        QString cancelText = QStringLiteral("取消");
        QString groupTitle;          // a frame around the search ("查询条件"), or none
        QString searchNote;          // a note after the search field ("(支持模糊查询)")
        QList<GridColumn> columns;
        bool rowNumbers = false;
        bool wheelRule = false;
        bool searchOnEveryChange = false;
        bool titleBarButtons = true;
        bool hint = false;           // "提示：可以用键盘方向键选择记录后，直接回车！"
        QStringList sortChoices;     // the group "排序条件"; empty for none
        // Runs the picker's own search with the text and the sort choice.
        std::function<void(const QString &text, int sortChoice)> search;
        // "删除" on the current row; none when empty.
        std::function<void(int row)> remove;
        // Rows coloured by the expiry date in this column (none when empty).
        QString expiryField;
        std::function<int()> warnDays;
    };

    PickerDialog(NamedQuery &query, Setup setup, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QLineEdit *searchField() const { return m_search; }
    // The chosen row after an accepted run, or -1.
    int currentRow() const;
    // Accepts when the query holds rows; otherwise nothing happens.
    void confirm();
    void runSearch();
    void removeCurrent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    NamedQuery &m_query;
    Setup m_setup;
    QLineEdit *m_search;
    QTableView *m_grid;
    QButtonGroup *m_sort = nullptr;
};
