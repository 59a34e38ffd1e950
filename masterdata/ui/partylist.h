#pragma once

#include "listpage.h"

class QRadioButton;
class TDemoDM;

// "客户信息设置": customers and suppliers, their kind chosen by two radios.
class PartyList : public ListPage {
    Q_OBJECT
public:
    PartyList(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    // The list of the chosen kind, in iid order (page shown, a kind, "所有数据").
    void reload();
    // "保存": adds the party or updates its phone and address.
    bool save();
    // "查询": the dialog "查询提示", then name part and phone prefix, both kinds.
    void search();
    // "修改": the dialog "信息修改" for the current row; the list opens again as it was.
    void modify();
    // "删除": asks, then removes the current row.
    bool remove();
    // "导入数据": a worksheet in the export's columns.
    bool importFile();
    // "资质": the quality base data of the current row (首营资料).
    bool editQualification();

    QString kind() const;

private:
    void kindChosen();

    TDemoDM &m_dm;
    QRadioButton *m_customer;
    QRadioButton *m_supplier;
    QLineEdit *m_name;
    QLineEdit *m_initials;
    QLineEdit *m_phone;
    QLineEdit *m_address;
};
