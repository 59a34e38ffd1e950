#pragma once

#include <QDialog>
#include <QList>

#include "licencelist.h"

class LicenceListView;
class Prompter;
class TDemoDM;
class TGlobal;

// "证照效期": every licence of the parties, manufacturers and products with its
// last valid day and days left, coloured as the near-expiry list (expired
// red, within the warning days yellow), filtered by kind, holder, due and
// approval state, exported and printed.
class LicenceListWindow : public QDialog {
    Q_OBJECT
public:
    static void open(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent = nullptr);

    LicenceListWindow(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent = nullptr);
    ~LicenceListWindow() override;

    // "查询"
    bool query();
    // "打印"
    void print();

private:
    TGlobal &m_global;
    LicenceListView *m_list;
};

// At login: the licences expired or ending within the warning days, as one
// line (LicenceList::dueSummary) for the status bar and, once a day unless
// "今天不再提示" was ticked, a window listing them.
class LicenceWarningDialog : public QDialog {
    Q_OBJECT
public:
    LicenceWarningDialog(const QList<LicenceList::Due> &due, int warnDays, QWidget *parent = nullptr);
    bool silencedForToday() const;

    // The status-bar line (empty: nothing due); shows the window when it is
    // due today, and remembers a "今天不再提示" in the settings.
    static QString atLogin(TDemoDM &dm, TGlobal &global, QWidget *parent, const QDate &today = QDate::currentDate());

private:
    class QCheckBox *m_silence;
};
