#pragma once

#include "billrenderer.h"
#include "billtemplate.h"

#include <QDialog>

class BandGraphicsItem;
class ItemPanel;
class LayoutPanel;
class Prompter;
class QGraphicsView;
class QLabel;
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
    // The preview shows `shown`, else the last printed bill, else made-up lines.
    static void open(const QString &file, TDemoDM &dm, Prompter &prompter, QWidget *parent,
        const QList<PrintSheet> &shown = {});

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
    void wire(TemplateGraphicsItem *item);
    void applyLayout(const BillTemplate &layout);
    void showSelection();
    void refreshPreview();
    void zoom(double factor);
    // Arrow-key nudges: one command over the selection, merged with the nudge before.
    void nudgeSelected(double dx, double dy, bool resize);

    QString m_file;
    Prompter &m_prompter;
    QList<PrintSheet> m_previewSheets;
    BillTemplate m_layout; // paper, sheet and band; the items live in the scene
    QList<TemplateItem> m_clipboard;

    TemplateScene *m_scene;
    QGraphicsView *m_view;
    BandGraphicsItem *m_band;
    QUndoStack *m_undo;
    QTimer *m_previewTimer;
    QLabel *m_preview;
    ItemPanel *m_itemPanel;
    LayoutPanel *m_layoutPanel;
};
