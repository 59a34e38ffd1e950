#pragma once

#include <QWidget>
#include <functional>

class ApprovalList;
class MakerList;
class Prompter;
class TDemoDM;

// The groups "生产厂家信息设置" and "批准文号设置" of the help page.
class ReferenceLists : public QWidget {
    Q_OBJECT
public:
    ReferenceLists(TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Runs after an approval number is added or removed (the entry page's list follows).
    void setApprovalsChanged(std::function<void()> action) { m_approvalsChanged = std::move(action); }

    void reloadMakers();
    void reloadApprovals();
    bool saveMaker();
    void deleteMaker();
    // "资质": the production licence of the current manufacturer.
    bool editMakerQualification();
    bool saveApproval();
    void deleteApproval();

private:
    TDemoDM &m_dm;
    Prompter &m_prompter;
    MakerList *m_makers;
    ApprovalList *m_approvals;
    std::function<void()> m_approvalsChanged;
};
