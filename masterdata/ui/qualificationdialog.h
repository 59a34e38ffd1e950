#pragma once

#include "qualifications.h"

#include <QDialog>
#include <QHash>

class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDemoDM;

// "首营资料": the licences, scope and first-time approval of one party,
// manufacturer or product, with its scanned licence pictures. An operator
// without "质量管理" sees them and changes nothing.
class QualificationDialog : public QDialog {
    Q_OBJECT
public:
    QualificationDialog(TDemoDM &dm, Prompter &prompter, const Qualifications::Owner &owner, QWidget *parent = nullptr);

    // Shows the dialog for `owner`; true when its data were saved.
    static bool edit(TDemoDM &dm, Prompter &prompter, const Qualifications::Owner &owner, QWidget *parent);

    // "确定": saves and closes; stays open when the save failed (said).
    bool saveAndClose();
    // "添加图片": a PNG, JPG or PDF file chosen through the file dialogs.
    bool addPicture();
    bool removePicture();
    // "打开": the selected picture in its application (a copy in a temporary folder).
    bool openPicture();

private:
    QWidget *editorFor(const Qualifications::Field &field);
    QString valueOf(const Qualifications::Field &field) const;
    void fill(const Qualifications::Values &values);
    void reloadPictures();
    void showPicture();

    TDemoDM &m_dm;
    Prompter &m_prompter;
    Qualifications::Owner m_owner;
    bool m_mayChange;
    QHash<QString, QWidget *> m_editors; // by column
    QList<QCheckBox *> m_classes; // jylb
    QLabel *m_approval;
    QListWidget *m_pictures;
    QLabel *m_preview;
    QPushButton *m_ok;
};
