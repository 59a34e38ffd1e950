#pragma once

#include "billtemplate.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;

// The designer's "项目属性" tab: the properties of the one selected item.
class ItemPanel : public QWidget {
    Q_OBJECT
public:
    explicit ItemPanel(QWidget *parent = nullptr);
    // The item to show; nothing (no or several items selected) disables the fields.
    void showItem(const std::optional<TemplateItem> &item);
    // The fields an item may print (those of the template's kind).
    void setFields(const QStringList &fields);

signals:
    // The shown item as the user changed it.
    void edited(const TemplateItem &after);

private:
    void fieldEdited();

    std::optional<TemplateItem> m_item;
    bool m_filling = false;
    bool m_fontChosen = false;
    QLineEdit *m_text;
    QComboBox *m_field;
    QFontComboBox *m_font;
    QDoubleSpinBox *m_size;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QComboBox *m_align;
    QCheckBox *m_frame;
    QDoubleSpinBox *m_x;
    QDoubleSpinBox *m_y;
    QDoubleSpinBox *m_w;
    QDoubleSpinBox *m_h;
    QDoubleSpinBox *m_lineWidth;
};

// The designer's "纸张和明细" tab: paper, sheet and the line band with its columns.
class LayoutPanel : public QWidget {
    Q_OBJECT
public:
    explicit LayoutPanel(QWidget *parent = nullptr);
    void showLayout(const BillTemplate &layout);

signals:
    // The shown layout as the user changed it, and what changed.
    void edited(const BillTemplate &after, const QString &what);
    void columnAdded(const QString &field);
    void lastColumnRemoved();

private:
    void fieldsEdited();
    void columnsEdited();

    BillTemplate m_layout;
    bool m_filling = false;
    QDoubleSpinBox *m_paperW;
    QDoubleSpinBox *m_paperH;
    QDoubleSpinBox *m_sheetH;
    QSpinBox *m_perPage;
    QSpinBox *m_rows;
    QDoubleSpinBox *m_rowH;
    QDoubleSpinBox *m_bandTop;
    QDoubleSpinBox *m_bandFontSize;
    QTableWidget *m_columns;
    QComboBox *m_newColumn;
};
