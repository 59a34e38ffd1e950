#pragma once

#include "enterchain.h" // addOkCancel, for the dialogs of the lists

#include <QDialog>
#include <QList>
#include <optional>
#include <utility>

class QLineEdit;

// The two-field search dialogs of the master-data lists: a group "查询条件"
// with two fields, "确定" (accept) and "取消" (reject). Made afresh for
// each search, its fields empty.
class SearchDialog : public QDialog {
public:
    SearchDialog(const QString &objectName, const QString &title, const QString &firstLabel, const QString &secondLabel,
        QWidget *parent);

    // Made afresh and shown: the two texts on "确定", nothing on "取消".
    static std::optional<std::pair<QString, QString>> ask(const QString &objectName, const QString &title,
        const QString &firstLabel, const QString &secondLabel, QWidget *parent);

    QLineEdit *first;
    QLineEdit *second;
};
