// The template designer: editing, undo, saving and what the next print shows.
#include "billrenderer.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "testdoubles.h"
#include "seams.h"
#include "templatedesigner.h"
#include "templatescene.h"
#include "testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

// Builds the path of a template shipped with the sources, under printing/templates in the folder
// named by the compile-time QUVO_SOURCE_DIR macro.
QString shipped(const char *name)
{
    return QStringLiteral(QUVO_SOURCE_DIR "/printing/templates/") + QLatin1String(name);
}

// Gives each test its own writable copy of the shipped sdg.rmf in a temporary folder, so saving
// never touches the source tree. The designer opens that copy with sampleSheets(3, 5) and a
// scripted prompter whose questions each test queues before acting.
struct DesignerFixture {
    QTemporaryDir dir;
    // Initialised from dir, so dir must stay declared above it, because members are built in
    // declaration order.
    QString file = dir.filePath(QStringLiteral("sdg.rmf"));
    ScriptedPrompter prompter;
    // Declared last, so it is destroyed first: before the prompter it was built with and before
    // the temporary folder that holds its file.
    std::unique_ptr<TemplateDesigner> designer;

    DesignerFixture()
    {
        QFile::copy(shipped("sdg.rmf"), file);
        // Owner read and write are set whatever permissions the copy came with, so the designer's
        // save can overwrite it.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const BillTemplate t = BillTemplate::load(file);
        // The template is passed in already loaded, and the file path is where save writes back;
        // the round-trip test reloads from that same path.
        designer = std::make_unique<TemplateDesigner>(file, t, sampleSheets(3, 5), prompter);
    }
    // Looks a child widget or action up by object name and returns null if no child has that name.
    template <typename T> T *find(const char *name) { return designer->findChild<T *>(QLatin1String(name)); }
    // The item drawn for the template's item `index`.
    TemplateGraphicsItem *item(int index) { return designer->scene()->templateItems().at(index); }
    // Leaves exactly item index selected, because moveSelected, copySelected, deleteSelected and
    // the property panel all act on the selection.
    void select(int index)
    {
        designer->scene()->clearSelection();
        item(index)->setSelected(true);
    }
};

} // namespace

class TestDesigner : public QObject {
    Q_OBJECT

private slots:
    void roundTripOfEveryPropertyKind();
    void undoRedoMoveAndResize();
    void mouseDragIsOneUndoStep();
    void addingAndArrowKeys();
    void copyPasteAndDelete();
    void brokenFileIsNotOpened();
    void unsavedChangesAreAskedAbout();
    void changesShowInTheNextPrint();
};

// Sets one value through every kind of editor on the property panel for item 1, plus paper, band
// and column settings, saves, and checks that reloading the file gives back both the designer's
// template as a whole and each value set.
void TestDesigner::roundTripOfEveryPropertyKind()
{
    DesignerFixture f;
    f.select(1); // the party name field
    f.find<QLineEdit>("edItemText")->setText(QStringLiteral("客户："));
    // setText does not emit editingFinished, which a user's typing would; it is emitted here so
    // the text reaches the item as after a real edit.
    emit f.find<QLineEdit>("edItemText")->editingFinished();
    f.find<QComboBox>("cbItemField")->setCurrentText(QStringLiteral("khdz"));
    f.find<QDoubleSpinBox>("sbItemFontSize")->setValue(11.5);
    f.find<QCheckBox>("chkItemBold")->setChecked(true);
    f.find<QCheckBox>("chkItemItalic")->setChecked(true);
    // Index 2 of the alignment combo is expected to store right and vertically centred alignment
    // in the saved item.
    f.find<QComboBox>("cbItemAlign")->setCurrentIndex(2);
    f.find<QCheckBox>("chkItemFrame")->setChecked(true);
    f.find<QDoubleSpinBox>("sbItemX")->setValue(20.5);
    f.find<QDoubleSpinBox>("sbItemY")->setValue(14);
    f.find<QDoubleSpinBox>("sbItemW")->setValue(60);
    f.find<QDoubleSpinBox>("sbItemH")->setValue(6);
    f.find<QDoubleSpinBox>("sbPaperWidth")->setValue(230);
    f.find<QDoubleSpinBox>("sbSheetHeight")->setValue(90);
    f.find<QSpinBox>("sbBandRows")->setValue(4);
    f.find<QComboBox>("cbNewColumn")->setCurrentText(QStringLiteral("jedx"));
    // Adds the field chosen in cbNewColumn as the band's last column; the band is then expected to
    // have 12 columns.
    f.find<QPushButton>("btnAddColumn")->click();
    QVERIFY(f.designer->isModified());
    // A successful save clears the modified flag.
    QVERIFY(f.designer->save());
    QVERIFY(!f.designer->isModified());

    const BillTemplate saved = BillTemplate::load(f.file);
    // The whole loaded template must equal the designer's current one, so a property that is saved
    // but not checked one by one below still fails here.
    QCOMPARE(saved, f.designer->currentTemplate());
    const TemplateItem &party = saved.items.at(1);
    QCOMPARE(party.text, QStringLiteral("客户："));
    QCOMPARE(party.field, QStringLiteral("khdz"));
    QCOMPARE(party.font.size, 11.5);
    QVERIFY(party.font.bold && party.font.italic && party.frame);
    QCOMPARE(party.align, int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(party.rect, QRectF(20.5, 14, 60, 6));
    QCOMPARE(saved.paper.width(), 230.0);
    QCOMPARE(saved.sheetHeight, 90.0);
    QCOMPARE(saved.band.rows, 4);
    QCOMPARE(saved.band.columns.last().field, QStringLiteral("jedx"));
    QCOMPARE(saved.band.columns.size(), 12);
}

// moveSelected and resizeSelected are separate undo steps. Moving by (1.5, -1) shifts the top-left
// and keeps the size; resizing by (10, 2) grows the size and keeps the top-left. Two undos return
// to the start, and two redos reapply both.
void TestDesigner::undoRedoMoveAndResize()
{
    DesignerFixture f;
    const QRectF start = f.item(0)->current().rect;
    f.select(0);
    f.designer->moveSelected(1.5, -1);
    QCOMPARE(f.item(0)->current().rect, start.translated(1.5, -1));
    f.designer->resizeSelected(10, 2);
    QCOMPARE(f.item(0)->current().rect.size(), start.size() + QSizeF(10, 2));
    f.designer->undoStack()->undo();
    QCOMPARE(f.item(0)->current().rect, start.translated(1.5, -1));
    f.designer->undoStack()->undo();
    QCOMPARE(f.item(0)->current().rect, start);
    // Back at the state the designer opened in, it reports no unsaved change.
    QVERIFY(!f.designer->isModified());
    f.designer->undoStack()->redo();
    f.designer->undoStack()->redo();
    QCOMPARE(f.item(0)->current().rect, QRectF(start.topLeft() + QPointF(1.5, -1), start.size() + QSizeF(10, 2)));
}

// The window is shown because the drag goes through the view's mapping from scene to viewport. The
// drag runs from scene (15, 12) to (45, 32), that is (+30, +20); the new text item starts at (10,
// 10), as the undo check shows, so it should end near (40, 30).
void TestDesigner::mouseDragIsOneUndoStep()
{
    DesignerFixture f;
    f.designer->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.designer.get()));
    QGraphicsView *view = f.designer->view();
    TemplateGraphicsItem *text = f.designer->addItem(TemplateItem::Text);
    // Counted after addItem, so only the steps the drag adds are compared below.
    const int steps = f.designer->undoStack()->count();
    const QPoint from = view->mapFromScene(QPointF(15, 12));
    const QPoint to = view->mapFromScene(QPointF(45, 32));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // A hand-built move event carries the left button as held, so the view and scene treat it as a
    // drag and not as a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    const QPointF moved = text->current().rect.topLeft();
    // Allows 1 mm either way for the snapping, and prints the position reached when it fails.
    QVERIFY2(qAbs(moved.x() - 40) <= 1 && qAbs(moved.y() - 30) <= 1, qPrintable(QStringLiteral("%1,%2").arg(moved.x()).arg(moved.y())));
    // Snapped to the half millimetre.
    QCOMPARE(std::fmod(moved.x() * 2, 1.0), 0.0);
    // The whole press, move and release make one undo step.
    QCOMPARE(f.designer->undoStack()->count(), steps + 1);
    f.designer->undoStack()->undo();
    QCOMPARE(text->current().rect.topLeft(), QPointF(10, 10));
}

// Each add action adds an item and selects only the new one, so the box added last is the sole
// selection. Right and Down move it by 0.5 each and Shift+Right widens it by 0.5: (10, 10, 40, 10)
// becomes (10.5, 10.5, 40.5, 10).
void TestDesigner::addingAndArrowKeys()
{
    DesignerFixture f;
    f.designer->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.designer.get()));
    const qsizetype before = f.designer->currentTemplate().items.size();
    f.find<QAction>("actAddField")->trigger();
    f.find<QAction>("actAddBox")->trigger();
    QCOMPARE(f.designer->currentTemplate().items.size(), before + 2);
    QCOMPARE(f.designer->scene()->selectedTemplateItems().size(), 1);
    TemplateGraphicsItem *box = f.designer->scene()->selectedTemplateItems().first();
    QCOMPARE(box->current().kind, TemplateItem::Box);
    // Arrow keys go to the widget with focus, so the view must hold it.
    f.designer->view()->setFocus();
    QTest::keyClick(f.designer->view(), Qt::Key_Right);
    QTest::keyClick(f.designer->view(), Qt::Key_Down);
    QTest::keyClick(f.designer->view(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(box->current().rect, QRectF(10.5, 10.5, 40.5, 10));

    // Nudges in a row are one undo step; a resize is another.
    const int steps = f.designer->undoStack()->count();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f.designer->view(), Qt::Key_Left);
    // Three Left presses move by 0.5 each: 10.5 - 1.5 = 9.
    QCOMPARE(box->current().rect, QRectF(9, 10.5, 40.5, 10));
    QCOMPARE(f.designer->undoStack()->count(), steps + 1);
    f.designer->undoStack()->undo();
    QCOMPARE(box->current().rect, QRectF(10.5, 10.5, 40.5, 10));
    f.designer->undoStack()->undo();
    // The second undo removes the Shift+Right resize, taking the width from 40.5 back to 40; the
    // earlier nudges stay.
    QCOMPARE(box->current().rect, QRectF(10.5, 10.5, 40, 10));
}

// Paste appends a copy offset by (2, 2) from the original and leaves that copy selected, so
// deleteSelected removes the copy and not item 0. Undo brings it back.
void TestDesigner::copyPasteAndDelete()
{
    DesignerFixture f;
    const qsizetype before = f.designer->currentTemplate().items.size();
    f.select(0);
    f.designer->copySelected();
    f.designer->paste();
    QCOMPARE(f.designer->currentTemplate().items.size(), before + 1);
    QCOMPARE(f.designer->currentTemplate().items.last().rect, f.item(0)->current().rect.translated(2, 2));
    f.designer->deleteSelected();
    QCOMPARE(f.designer->currentTemplate().items.size(), before);
    f.designer->undoStack()->undo();
    QCOMPARE(f.designer->currentTemplate().items.size(), before + 1);
}

// Writes a copy of the shipped template whose "khdh" field is changed to "telephone", a field the
// print table lacks. Opening it must give exactly the expected warning, which names the item and
// the table, and run no dialog.
void TestDesigner::brokenFileIsNotOpened()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sdg.rmf"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    QFile in(shipped("sdg.rmf"));
    in.open(QIODevice::ReadOnly);
    // The replacement must match the file's exact text, spacing included; if it does not match,
    // the copy is written unchanged and no warning would come.
    out.write(in.readAll().replace("\"field\": \"khdh\"", "\"field\": \"telephone\""));
    out.close();
    ScriptedPrompter prompter;
    prompter.expectWarn(QStringLiteral("报表模板文件“sdg.rmf”有错误：第 3 个项目 的字段“telephone”在打印表 tb_khb 中没有"));
    DialogScript runner;
    // While this scope lives, modal dialogs go to runner, so a runs() of 0 below means open showed
    // no designer.
    SeamScope<ModalRunner> runnerScope(&runner);
    TestDatabase t;
    TemplateDesigner::open(file, t.dm(), prompter, nullptr);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
    QCOMPARE(runner.runs(), 0);
}

// Two fixtures, each with its own file. Declining the save question leaves the file byte for byte
// as before; accepting it writes the moved x position.
void TestDesigner::unsavedChangesAreAskedAbout()
{
    DesignerFixture f;
    // The file's bytes are read before any edit, for the byte-exact comparison after the declined
    // close.
    const QByteArray original = [&] {
        QFile file(f.file);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    f.select(0);
    f.designer->moveSelected(5, 0);
    f.prompter.expectAsk(QStringLiteral("报表模板已经修改，要保存吗？"), false);
    // Closing with unsaved changes asks the queued question, answered no here.
    f.designer->reject();
    QFile file(f.file);
    file.open(QIODevice::ReadOnly);
    QCOMPARE(file.readAll(), original);
    file.close();

    DesignerFixture g;
    g.select(0);
    g.designer->moveSelected(5, 0);
    g.prompter.expectAsk(QStringLiteral("报表模板已经修改，要保存吗？"), true);
    g.designer->reject();
    // After the accepted close the saved first item has the x the designer shows, which
    // moveSelected(5, 0) changed.
    QCOMPARE(BillTemplate::load(g.file).items.first().rect.x(), g.item(0)->current().rect.x());
    QVERIFY2(f.prompter.done() && g.prompter.done(), qPrintable(f.prompter.report() + g.prompter.report()));
}

// Edits the title's position and font, appends a band column, saves, and checks both the saved
// file and that the preview rendered at 100 differs from the one taken before the edits.
void TestDesigner::changesShowInTheNextPrint()
{
    DesignerFixture f;
    const QImage before = f.designer->previewImage(100);
    // Move the title down, make it bigger, add the capital amount as a column.
    f.select(0);
    f.designer->moveSelected(0, 1.5);
    TemplateItem title = f.item(0)->current();
    title.font.size = 20;
    title.font.italic = true;
    // changeItem applies a whole edited copy of the item, font size and italic together.
    f.designer->changeItem(f.item(0), title, QStringLiteral("字体"));
    f.designer->addBandColumn(QStringLiteral("spzjh"));
    QVERIFY(f.designer->save());
    const BillTemplate saved = BillTemplate::load(f.file);
    QCOMPARE(saved.items.first().font.size, 20.0);
    // The title is moved down by 1.5, so a saved y of 4.5 means it started at 3.
    QCOMPARE(saved.items.first().rect.y(), 4.5);
    QCOMPARE(saved.band.columns.last().field, QStringLiteral("spzjh"));
    const QImage after = f.designer->previewImage(100);
    QVERIFY(before != after);
    // Only when QUVO_SHOTS names a folder are the two previews and a 1280 by 800 grab of the
    // designer saved there.
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
        before.save(QDir(shots).filePath(QStringLiteral("designer-before.png")));
        after.save(QDir(shots).filePath(QStringLiteral("designer-after.png")));
        f.designer->resize(1280, 800);
        f.designer->grab().save(QDir(shots).filePath(QStringLiteral("designer.png")));
    }
}

QTEST_MAIN(TestDesigner)
#include "test_designer.moc"
