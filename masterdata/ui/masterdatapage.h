#pragma once

#include "framepage.h"

#include <functional>

class PartyList;
class PasswordDialog;
class ProductList;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class StaffList;
class TDemoDM;
class TGlobal;

// "基础数据管理": customers and suppliers ("客户信息设置"), the product
// catalogue ("商品信息设置"), the staff and their passwords ("员工表/操作员"),
// the company details, the options and the print settings.
class MasterDataPage : public FramePage {
    Q_OBJECT
public:
    MasterDataPage(TDemoDM &dm, TGlobal &global, Prompter &prompter, QWidget *parent = nullptr);

    // Runs after staff are added or removed (the entry page refills its lists).
    void setStaffChanged(std::function<void()> action) { m_staffChanged = std::move(action); }
    // Runs when the page is shown, before it reads its own lists (approval numbers).
    void setShownAction(std::function<void()> action) { m_shown = std::move(action); }
    // "证照效期": opens the licence list.
    void setLicenceListAction(std::function<void()> action) { m_licenceList = std::move(action); }

    // Staff "保存", "删除", "密码修改".
    bool addStaff();
    bool removeStaff();
    void changePassword();
    // "权限" (the super user only): the rights of the selected operator.
    bool editRights();
    // Company "保存".
    bool saveCompany();

    void pageShown() override;
    // Start-up: the option boxes (the stock box among them) from the settings.
    void prepareAfterLogin() override;

private:
    void fillFromSettings();
    QWidget *companyGroup();
    QWidget *optionsGroup();
    // Writes the settings file; says so when it cannot.
    bool store();
    void optionChanged(QString *key, bool on);
    // A setting of the books (the GSP controls): asks the reason, changes it with
    // the right and its log entry, and shows what the books then hold.
    void changeBookSetting(const QString &key, const QString &value);

    TDemoDM &m_dm;
    TGlobal &m_global;
    Prompter &m_prompter;
    std::function<void()> m_staffChanged;
    class QPushButton *m_rightsButton;
    std::function<void()> m_shown;
    std::function<void()> m_licenceList;
    PartyList *m_parties;
    ProductList *m_products;
    StaffList *m_staff;
    PasswordDialog *m_passwords;
    QLineEdit *m_company;
    QLineEdit *m_phone;
    QLineEdit *m_address;
    QLineEdit *m_decimals;
    QCheckBox *m_stockCheck;
    QCheckBox *m_prices;
    QCheckBox *m_batches;
    QCheckBox *m_printAfterSave;
    QCheckBox *m_quickEntry;
    QCheckBox *m_batchRequired;
    QCheckBox *m_soonestFirst;
    QCheckBox *m_gspControl;
    QCheckBox *m_gspRecords;
    QCheckBox *m_dutiesSeparated;
    QLineEdit *m_licenceDays;
    QLineEdit *m_nearExpiryDays;
    QLineEdit *m_recordYears;
    QLabel *m_booksNote;
    QRadioButton *m_thirds;
    QRadioButton *m_halves;
    QRadioButton *m_threeLines;
    bool m_filling = false;
};
