#include "referencelists.h"

#include "qualificationdialog.h"
#include "guarded.h"
#include "leaveaction.h"
#include "listpage.h"
#include "namedquery.h"
#include "pinyin.h"
#include "prompter.h"
#include "referencetexts.h"
#include "tdemodm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>

// A reference list on the kit: its fields above, "保存" and "删除", the grid.
class ReferenceList : public ListPage {
public:
    ReferenceList(const QString &title, NamedQuery &list, Prompter &prompter, QWidget *parent)
        : ListPage(title, list, prompter, parent)
    {
        conditionsGroup()->setTitle(title);
    }
    void reload(const QString &sql)
    {
        run([&] {
            list().close();
            list().setSql(sql);
            list().open();
        });
        grid()->resizeColumnsToContents();
        // The name also takes the room left, never less than it holds.
        QHeaderView *header = grid()->horizontalHeader();
        int first = -1;
        int others = 0;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            if (first < 0)
                first = logical;
            else
                others += header->sectionSize(logical);
        }
        if (first >= 0)
            header->resizeSection(first, std::max(header->sectionSize(first), grid()->viewport()->width() - others));
    }
    using ListPage::addButton;
    using ListPage::addTextField;
    using ListPage::setColumns;
};

class MakerList : public ReferenceList {
public:
    using ReferenceList::ReferenceList;
    QLineEdit *name = nullptr;
    QLineEdit *initials = nullptr;
};

class ApprovalList : public ReferenceList {
public:
    using ReferenceList::ReferenceList;
    QLineEdit *text = nullptr;
};

ReferenceLists::ReferenceLists(TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_makers(new MakerList(QStringLiteral("生产厂家信息设置"), *dm.qcj, prompter, this))
    , m_approvals(new ApprovalList(QStringLiteral("批准文号设置"), *dm.qwj, prompter, this))
{
    setObjectName(QStringLiteral("ReferenceLists"));
    m_makers->name = m_makers->addTextField(QStringLiteral("生产厂家名称"), "edMaker", 0, 0);
    m_makers->initials = m_makers->addTextField(QStringLiteral("拼音助记符"), "edMakerInitials", 1, 0);
    m_makers->addButton(QStringLiteral("保存"), "btnSaveMaker", [this] { saveMaker(); });
    m_makers->addButton(QStringLiteral("删除"), "btnDeleteMaker", [this] { deleteMaker(); });
    m_makers->addButton(QStringLiteral("资质"), "btnMakerQualification", [this] { editMakerQualification(); });
    m_makers->grid()->setObjectName(QStringLiteral("gridMakers"));
    m_makers->setColumns({ { QStringLiteral("sccj"), QStringLiteral("生产厂家名称") },
        { QStringLiteral("pyzjh"), QStringLiteral("拼音助记符") } });
    m_approvals->text = m_approvals->addTextField(QStringLiteral("批准文号"), "edApproval", 0, 0);
    m_approvals->addButton(QStringLiteral("保存"), "btnSaveApproval", [this] { saveApproval(); });
    m_approvals->addButton(QStringLiteral("删除"), "btnDeleteApproval", [this] { deleteApproval(); });
    m_approvals->grid()->setObjectName(QStringLiteral("gridApprovals"));
    m_approvals->setColumns({ { QStringLiteral("pzwj"), QStringLiteral("批准文号") } });
    // Leaving the manufacturer name, or the approval number, fills the initials.
    auto initials = [this] {
        if (!m_makers->name->text().isEmpty())
            m_makers->initials->setText(Pinyin::initials(m_makers->name->text()));
    };
    onLeave(m_makers->name, initials);
    onLeave(m_approvals->text, initials);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_makers, 3);
    layout->addWidget(m_approvals, 2);
}

void ReferenceLists::reloadMakers()
{
    m_makers->reload(QStringLiteral("select * from x_sccjb order by iid "));
}

void ReferenceLists::reloadApprovals()
{
    m_approvals->reload(QStringLiteral("select * from x_pzwjb order by iid "));
}

bool ReferenceLists::saveMaker()
{
    if (m_makers->name->text().isEmpty()) {
        m_prompter.warn(QStringLiteral("厂家名称不能为空！"));
        return false;
    }
    if (!runGuarded(m_prompter, [this] {
            ReferenceTexts::addIfAbsent(m_dm, ReferenceTexts::List::Makers, m_makers->name->text(), m_makers->initials->text(),
                Pinyin::alternativeInitials(m_makers->name->text()));
        }))
        return false;
    m_makers->name->clear();
    m_makers->initials->clear();
    m_makers->name->setFocus();
    reloadMakers();
    return true;
}

void ReferenceLists::deleteMaker()
{
    if (!m_makers->hasRows())
        return;
    const qint64 iid = m_makers->currentRecord().value(QStringLiteral("iid")).toLongLong();
    runGuarded(m_prompter, [&] { ReferenceTexts::remove(m_dm, ReferenceTexts::List::Makers, iid); });
    reloadMakers();
}

bool ReferenceLists::saveApproval()
{
    if (m_approvals->text->text().isEmpty()) {
        m_prompter.warn(QStringLiteral("批准文号不能为空！"));
        return false;
    }
    if (!runGuarded(m_prompter,
            [this] { ReferenceTexts::addIfAbsent(m_dm, ReferenceTexts::List::Approvals, m_approvals->text->text()); }))
        return false;
    m_approvals->text->clear();
    m_approvals->text->setFocus();
    reloadApprovals();
    if (m_approvalsChanged)
        m_approvalsChanged();
    return true;
}

void ReferenceLists::deleteApproval()
{
    if (!m_approvals->hasRows())
        return;
    const qint64 iid = m_approvals->currentRecord().value(QStringLiteral("iid")).toLongLong();
    runGuarded(m_prompter, [&] { ReferenceTexts::remove(m_dm, ReferenceTexts::List::Approvals, iid); });
    reloadApprovals();
    if (m_approvalsChanged)
        m_approvalsChanged();
}

bool ReferenceLists::editMakerQualification()
{
    if (!m_makers->hasRows())
        return false;
    return QualificationDialog::edit(m_dm, m_prompter,
        Qualifications::Owner::maker(m_makers->currentRecord().value(QStringLiteral("sccj")).toString()), this);
}
