#pragma once

#include "billrenderer.h"
#include "billtemplate.h"

#include <QDialog>

class BandGraphicsItem;
class Prompter;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTimer;
class QUndoStack;
class TDemoDM;
class TemplateGraphicsItem;
class TemplateScene;

// "报表设计": draws a bill template at true size on a millimetre grid and saves
// it back to its file. Every change goes through the undo stack.
class TemplateDesigner : public QDialog {
    Q_OBJECT
public:
    TemplateDesigner(const QString &file, const BillTemplate &tmpl, QList<PrintSheet> previewSheets, Prompter &prompter,
        QWidget *parent = nullptr);
    ~TemplateDesigner() override;

    // Loads the file and runs the designer; a broken file is reported, not opened.
    static void open(const QString &file, TDemoDM &dm, Prompter &prompter, QWidget *parent);

    BillTemplate currentTemplate() const;
    QUndoStack *undoStack() const { return m_undo; }
    TemplateScene *scene() const { return m_scene; }
    QGraphicsView *view() const { return m_view; }
    bool isModified() const;

    // The palette.
    TemplateGraphicsItem *addItem(TemplateItem::Kind kind, const QString &field = QString());
    void addBandColumn(const QString &field);
    void removeLastBandColumn();
    // Changes through the undo stack.
    void changeItem(TemplateGraphicsItem *item, const TemplateItem &after, const QString &what);
    void changeLayout(const BillTemplate &after, const QString &what);
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    void deleteSelected();
    void copySelected();
    void paste();
    bool save();
    // The page the preview shows.
    QImage previewImage(int dpi = 60) const;

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildItemPanel();
    QWidget *buildLayoutPanel();
    void wire(TemplateGraphicsItem *item);
    void applyLayout(const BillTemplate &layout);
    void showSelection();
    void itemPanelEdited();
    void layoutPanelEdited();
    void bandTableEdited();
    void refreshPreview();
    void zoom(double factor);

    QString m_file;
    Prompter &m_prompter;
    QList<PrintSheet> m_previewSheets;
    BillTemplate m_layout; // paper, sheet and band; the items live in the scene
    QList<TemplateItem> m_clipboard;
    bool m_filling = false;

    TemplateScene *m_scene;
    QGraphicsView *m_view;
    BandGraphicsItem *m_band;
    QUndoStack *m_undo;
    QTimer *m_previewTimer;
    QLabel *m_preview;

    // Item properties.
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
    // Paper, sheet and band.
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
