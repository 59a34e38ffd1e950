#include "qualificationdialog.h"

#include "enterchain.h"
#include "errors.h"
#include "guarded.h"
#include "operatorrights.h"
#include "prompter.h"
#include "qualitycheck.h"
#include "seams.h"
#include "tdemodm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qualifications;

namespace {

const QStringList kStorage { QString(), QStringLiteral("常温"), QStringLiteral("阴凉"), QStringLiteral("冷藏"), QStringLiteral("冷冻") };

QString titleOf(const Owner &owner)
{
    return QStringLiteral("首营资料：") + owner.text();
}

} // namespace

QualificationDialog::QualificationDialog(TDemoDM &dm, Prompter &prompter, const Owner &owner, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_owner(owner)
    , m_mayChange(OperatorRights::has(dm, OperatorRights::Right::Quality))
{
    setObjectName(QStringLiteral("QualificationDialog"));
    setWindowTitle(titleOf(owner));
    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    layout->addLayout(body, 1);

    auto *data = new QGroupBox(QStringLiteral("证照与首营审核"), this);
    auto *grid = new QGridLayout(data);
    QList<QWidget *> order;
    const QList<Field> all = fields(owner.kind);
    // Two columns of fields; a long text (the scope, the note) takes a whole row.
    int row = 0, column = 0;
    for (const Field &f : all) {
        QWidget *editor = editorFor(f);
        auto *label = new QLabel(f.label, data);
        label->setBuddy(editor);
        const bool wide = f.column == QLatin1String("jyfw") || f.column == QLatin1String("shyj");
        if (wide && column != 0) {
            ++row;
            column = 0;
        }
        grid->addWidget(label, row, column);
        grid->addWidget(editor, row, column + 1, 1, wide ? 3 : 1);
        if (wide || column == 2) {
            ++row;
            column = 0;
        } else {
            column = 2;
        }
        order << editor;
    }
    if (column != 0)
        ++row;
    m_approval = new QLabel(data);
    m_approval->setObjectName(QStringLiteral("lblApproval"));
    grid->addWidget(m_approval, row, 0, 1, 4);
    if (!m_mayChange) {
        auto *note = new QLabel(QStringLiteral("您没有“质量管理”权限，只能查看。"), data);
        note->setStyleSheet(QStringLiteral("color:#d00000"));
        grid->addWidget(note, row + 1, 0, 1, 4);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row + 2, 1);
    body->addWidget(data, 3);

    auto *pictures = new QGroupBox(QStringLiteral("证照图片"), this);
    auto *side = new QVBoxLayout(pictures);
    m_pictures = new QListWidget(pictures);
    m_pictures->setObjectName(QStringLiteral("lstPictures"));
    m_pictures->setMaximumHeight(110);
    side->addWidget(m_pictures);
    auto *pictureButtons = new QHBoxLayout;
    auto button = [&](const QString &text, const char *name, auto action) {
        auto *b = new QPushButton(text, pictures);
        b->setObjectName(QLatin1String(name));
        pictureButtons->addWidget(b);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    QPushButton *add = button(QStringLiteral("添加图片"), "btnAddPicture", [this] { addPicture(); });
    QPushButton *remove = button(QStringLiteral("删除图片"), "btnRemovePicture", [this] { removePicture(); });
    button(QStringLiteral("打开"), "btnOpenPicture", [this] { openPicture(); });
    add->setVisible(m_mayChange);
    remove->setVisible(m_mayChange);
    side->addLayout(pictureButtons);
    m_preview = new QLabel(pictures);
    m_preview->setObjectName(QStringLiteral("lblPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumSize(260, 220);
    m_preview->setFrameShape(QFrame::StyledPanel);
    side->addWidget(m_preview, 1);
    body->addWidget(pictures, 2);
    connect(m_pictures, &QListWidget::currentRowChanged, this, [this](int) { showPicture(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setVisible(m_mayChange);
    auto *cancel = new QPushButton(m_mayChange ? QStringLiteral("取消") : QStringLiteral("关闭"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { saveAndClose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    EnterChain::install(order, m_mayChange ? m_ok : cancel);

    runGuarded(m_prompter, [this] {
        fill(read(m_dm, m_owner));
        reloadPictures();
    });
}

QWidget *QualificationDialog::editorFor(const Field &f)
{
    QWidget *editor = nullptr;
    if (f.column == QLatin1String("jylb")) {
        auto *box = new QWidget(this);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        for (const QString &c : QualityCheck::classes()) {
            auto *check = new QCheckBox(QualityCheck::classText(c), box);
            check->setObjectName(QStringLiteral("cbClass") + c);
            check->setProperty("deviceClass", c);
            check->setEnabled(m_mayChange);
            row->addWidget(check);
            m_classes << check;
        }
        row->addStretch();
        // The first box takes the focus for the row.
        box->setFocusProxy(m_classes.first());
        editor = box;
    } else if (f.column == QLatin1String("shzt") || f.column == QLatin1String("gllb") || f.column == QLatin1String("ccyq")
        || f.column == QLatin1String("zczh")) {
        auto *combo = new QComboBox(this);
        if (f.column == QLatin1String("shzt")) {
            combo->addItems({ QualityCheck::kPending, QualityCheck::kApproved, QualityCheck::kStopped });
        } else if (f.column == QLatin1String("gllb")) {
            combo->addItem(QString(), QString());
            for (const QString &c : QualityCheck::classes())
                combo->addItem(QualityCheck::classText(c), c);
        } else if (f.column == QLatin1String("ccyq")) {
            combo->addItems(kStorage);
        } else {
            combo->setEditable(true);
            runGuarded(m_prompter, [&] { combo->addItems(approvalsOf(m_dm, m_owner.name, m_owner.second)); });
            combo->setToolTip(QStringLiteral("可从本商品各批号的批准文号中选"));
        }
        combo->setEnabled(m_mayChange);
        editor = combo;
    } else {
        auto *line = new QLineEdit(this);
        line->setReadOnly(!m_mayChange);
        if (f.date) {
            line->setPlaceholderText(QStringLiteral("例如 2027-12-31，或“长期”"));
            line->setToolTip(QStringLiteral("证照有效期的最后一天（yyyy-MM-dd），没有期限的写“长期”"));
        }
        editor = line;
    }
    editor->setMinimumWidth(160);
    editor->setObjectName(QStringLiteral("ed_") + f.column);
    m_editors.insert(f.column, editor);
    return editor;
}

QString QualificationDialog::valueOf(const Field &f) const
{
    if (f.column == QLatin1String("jylb")) {
        QStringList chosen;
        for (QCheckBox *c : m_classes) {
            if (c->isChecked())
                chosen << c->property("deviceClass").toString();
        }
        return QualityCheck::storedClasses(chosen);
    }
    QWidget *w = m_editors.value(f.column);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text().trimmed();
    auto *combo = qobject_cast<QComboBox *>(w);
    if (f.column == QLatin1String("gllb"))
        return combo->currentData().toString();
    return combo->currentText().trimmed();
}

void QualificationDialog::fill(const Values &values)
{
    for (const Field &f : fields(m_owner.kind)) {
        const QString v = values.value(f.column);
        if (f.column == QLatin1String("jylb")) {
            const QStringList chosen = QualityCheck::classesOf(v);
            for (QCheckBox *c : m_classes)
                c->setChecked(chosen.contains(c->property("deviceClass").toString()));
            continue;
        }
        QWidget *w = m_editors.value(f.column);
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            line->setText(v);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            const int at = f.column == QLatin1String("gllb") ? combo->findData(v) : combo->findText(v);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else if (combo->isEditable())
                combo->setEditText(v);
        }
    }
    if (m_owner.kind == Kind::Maker) {
        m_approval->setVisible(false);
        return;
    }
    const QString approver = values.value(QStringLiteral("shr"));
    m_approval->setText(approver.isEmpty()
            ? QStringLiteral("审核人：（未审核）")
            : QStringLiteral("审核人：%1　　审核日期：%2").arg(approver, values.value(QStringLiteral("shrq"))));
}

bool QualificationDialog::saveAndClose()
{
    Values values;
    for (const Field &f : fields(m_owner.kind))
        values.insert(f.column, valueOf(f));
    QString warning;
    if (!runGuarded(m_prompter, [&] { warning = save(m_dm, m_owner, values).value(kWarning); }))
        return false;
    if (!warning.isEmpty())
        m_prompter.warn(warning);
    accept();
    return true;
}

void QualificationDialog::reloadPictures()
{
    m_pictures->clear();
    for (const Picture &p : pictures(m_dm, m_owner)) {
        auto *item = new QListWidgetItem(QStringLiteral("%1（%2）").arg(p.fileName, p.date), m_pictures);
        item->setData(Qt::UserRole, p.iid);
        item->setData(Qt::UserRole + 1, p.fileName);
    }
    if (m_pictures->count() > 0)
        m_pictures->setCurrentRow(0);
    else
        showPicture();
}

void QualificationDialog::showPicture()
{
    QListWidgetItem *item = m_pictures->currentItem();
    m_preview->clear();
    if (!item) {
        m_preview->setText(QStringLiteral("没有证照图片"));
        return;
    }
    runGuarded(m_prompter, [&] {
        const QByteArray bytes = pictureBytes(m_dm, item->data(Qt::UserRole).toLongLong());
        QPixmap picture;
        if (pictureType(bytes) != QLatin1String("pdf") && picture.loadFromData(bytes))
            m_preview->setPixmap(picture.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            m_preview->setText(QStringLiteral("PDF文件：点“打开”查看"));
    });
}

bool QualificationDialog::addPicture()
{
    const QString file = FileDialogs::instance().openFile(
        this, QStringLiteral("选择证照图片"), QDir::homePath(), QStringLiteral("证照图片 (*.png *.jpg *.jpeg *.pdf)"));
    if (file.isEmpty())
        return false;
    return runGuarded(m_prompter, [&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw QuvoError(QStringLiteral("文件%1不能读取！").arg(file));
        Qualifications::addPicture(m_dm, m_owner, QFileInfo(file).fileName(), f.readAll());
        reloadPictures();
        m_pictures->setCurrentRow(m_pictures->count() - 1);
    });
}

bool QualificationDialog::removePicture()
{
    QListWidgetItem *item = m_pictures->currentItem();
    if (!item)
        return false;
    if (!m_prompter.ask(QStringLiteral("您确定要删除证照图片“%1”吗？").arg(item->data(Qt::UserRole + 1).toString())))
        return false;
    return runGuarded(m_prompter, [&] {
        Qualifications::removePicture(m_dm, m_owner, item->data(Qt::UserRole).toLongLong());
        reloadPictures();
    });
}

bool QualificationDialog::openPicture()
{
    QListWidgetItem *item = m_pictures->currentItem();
    if (!item)
        return false;
    return runGuarded(m_prompter, [&] {
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("quvo-zz"));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QFileInfo(item->data(Qt::UserRole + 1).toString()).fileName());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(pictureBytes(m_dm, item->data(Qt::UserRole).toLongLong())) < 0)
            throw QuvoError(QStringLiteral("文件%1不能写入！").arg(path));
        f.close();
        if (!DesktopLauncher::instance().open(path))
            throw QuvoError(QStringLiteral("没有能打开%1的程序。").arg(path));
    });
}

bool QualificationDialog::edit(TDemoDM &dm, Prompter &prompter, const Owner &owner, QWidget *parent)
{
    QualificationDialog dialog(dm, prompter, owner, parent);
    return ModalRunner::instance().run(dialog) == QDialog::Accepted;
}
