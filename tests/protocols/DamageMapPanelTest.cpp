/*
 * Drives the damage map through its widgets and checks both what is stored and what is shown. A
 * tap or a pin opens the editor, while a preset chip adds or removes its marker directly. Changes
 * go to the marker repository, and the panel updates its pins, tab counts, hint, chips and list
 * once the new result reaches it. That path is asynchronous, so tests wait on panel->markers(),
 * which is what the panel has received, or on stored(), which asks the repository, before they
 * compare. The last test covers the read-only schema, which is built from marker lists alone.
 */
#include "protocols/core/DamageVocabulary.h"
#include "protocols/ui/ChoiceChip.h"
#include "protocols/ui/DamageDiagram.h"
#include "protocols/ui/DamageEditorDialog.h"
#include "protocols/ui/DamageMapPanel.h"
#include "protocols/ui/DamageMarkerList.h"
#include "protocols/ui/DamageMarkerPin.h"
#include "protocols/ui/DamageQuickPresets.h"
#include "protocols/ui/DamageSchemaView.h"
#include "protocols/ui/DamageViewTabs.h"
#include "support/PageFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace welmora;
using namespace welmora::protocols;
using store::DamageKind;
using store::DamageMarker;
using store::DamageView;

namespace {

class DamageMapPanelTest : public test::PageFixture {
protected:
    // Creates the draft that the panel, stored() and addStored() share, so its id exists before
    // open() is called.
    DamageMapPanelTest()
    {
        const store::Client client =
            test::await(services->clients.create(QStringLiteral("Anna Nowak")));
        const store::Vehicle vehicle =
            test::await(services->vehicles.create(QStringLiteral("WX 12345"), "Skoda", "Octavia"));
        draft = test::await(services->protocols.createIssueDraft(client.id(), vehicle.id()));
    }

    // Puts the panel in a scroll area with a stretch below it, so spare height goes to the stretch
    // and not to the panel. It then waits for the first marker result, which includes markers
    // added before the call.
    void open(std::vector<DamageMarker> issueMarkers = {},
              std::optional<QString> legend = std::nullopt)
    {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 24, 24, 24);
        panel = new DamageMapPanel(*services, draft.id(), std::move(issueMarkers), legend,
                                   QStringLiteral("WX 12345"));
        column->addWidget(panel);
        column->addStretch(1);
        // From here Qt makes the scroll area the owner of holder, and panel is already a child of
        // holder through the layout.
        scroll->setWidget(holder);
        host(scroll);
        QTRY_VERIFY(watchHasRun());
    }

    bool watchHasRun()
    {
        // The list shows its empty sentence or its rows once the first result is in.
        return panel->markerList()->isVisible();
    }

    // Leaves out deleted markers, although their rows stay in the table.
    std::vector<DamageMarker> stored()
    {
        return test::await(services->damageMarkers.getForProtocol(draft.id()));
    }

    // Goes around the panel and its editor. An open panel still picks the marker up, but later, so
    // a test then has to wait for panel->markers() to grow.
    DamageMarker addStored(DamageView view, DamageKind kind, double x, double y,
                           std::optional<QString> note = std::nullopt)
    {
        return test::await(services->damageMarkers.addMarker(draft.id(), view, kind, x, y, note));
    }

    // Clicks the drawing at the point (fx, fy) of its picture.
    void tapDrawing(double fx, double fy)
    {
        DamageDiagram* diagram = panel->diagram();
        // The fractions are scaled by the drawing and shifted by its corner, because the drawing
        // need not start at the corner of the diagram. Rounding to whole pixels can move the point
        // by up to half a pixel in each direction.
        const QRectF d = diagram->drawingRect();
        QTest::mouseClick(diagram, Qt::LeftButton, {},
                          QPointF(d.left() + fx * d.width(), d.top() + fy * d.height()).toPoint());
    }

    // Null while no editor is open, so tests wait for it to appear before they use it, and for
    // null after a cancel.
    DamageEditorDialog* editor() { return navigator->findChild<DamageEditorDialog*>(); }

    // One entry per chip, marked + when selected and - when not, so one comparison covers both
    // state and text, as in "+Rysa".
    QStringList presetChipStates()
    {
        QStringList states;
        for (ChoiceChip* chip : panel->presets()->chips()) {
            states << (chip->isSelected() ? "+" : "-") + chip->text();
        }
        return states;
    }

    store::Protocol draft;
    // Null until open() has run. tapDrawing() and presetChipStates() read through it, so they need
    // open() first.
    DamageMapPanel* panel = nullptr;
};

}  // namespace

TEST_F(DamageMapPanelTest, ATapOpensTheEditorAndStoresTheMarkerAtTheTappedPoint)
{
    open();
    // With no markers at all the hint is shown, and there is no origin to explain, so the legend
    // is hidden.
    EXPECT_TRUE(panel->tapHint()->isVisible());
    EXPECT_FALSE(panel->originLegend()->isVisible());
    click(QStringLiteral("damageViewTab_left"));
    ASSERT_EQ(panel->selectedView(), DamageView::left);

    tapDrawing(0.25, 0.75);
    QTRY_VERIFY(editor());
    EXPECT_EQ(editor()->titleLabel()->text(), QStringLiteral("Co tu jest uszkodzone?"));
    // A new marker has nothing to delete, and its kind is scratch until another chip is pressed.
    EXPECT_FALSE(editor()->deleteButton());
    EXPECT_EQ(editor()->chosenKind(), DamageKind::scratch);
    click(QStringLiteral("damageKindChip_dent"));
    // The outer spaces must be gone from the stored note below, while those between the words
    // stay.
    QTest::keyClicks(editor()->noteField(), QStringLiteral("  wgniecenie tylnych drzwi  "));
    shot(QStringLiteral("damage-editor-new"));
    click(QStringLiteral("damageSaveButton"));

    QTRY_COMPARE(panel->markers().size(), 1u);
    const DamageMarker m = stored().at(0);
    EXPECT_EQ(m.view(), DamageView::left);
    EXPECT_EQ(m.kind(), DamageKind::dent);
    // One pixel of the drawing is the precision of a tap.
    const double pixel = 1.0 / panel->diagram()->drawingRect().width();
    EXPECT_NEAR(m.x(), 0.25, pixel);
    // The left view is more than three times as wide as it is high, so one pixel is a larger
    // fraction of its height than of its width and needs its own tolerance.
    EXPECT_NEAR(m.y(), 0.75, 1.0 / panel->diagram()->drawingRect().height());
    EXPECT_EQ(m.note(), std::optional<QString>(QStringLiteral("wgniecenie tylnych drzwi")));

    // The pin stands on the point, the tab counts it, the hint is gone and the list shows it.
    QTRY_COMPARE(panel->diagram()->pins().size(), 1);
    DamageMarkerPin* pin = panel->diagram()->pins().at(0);
    const QRectF d = panel->diagram()->drawingRect();
    // QRect::center() rounds down for an even size: a pin 26 wide that starts at 100 covers pixels
    // 100 to 125 and reports 112, so 0.5 brings back the middle of 112.5. The tolerance of one
    // pixel covers the placement on whole pixels.
    EXPECT_NEAR(pin->geometry().center().x() + 0.5, d.left() + m.x() * d.width(), 1.0);
    EXPECT_NEAR(pin->geometry().center().y() + 0.5, d.top() + m.y() * d.height(), 1.0);
    EXPECT_EQ(pin->accessibleName(), QStringLiteral("Wgniecenie"));
    EXPECT_EQ(panel->tabs()->countOf(DamageView::left), 1);
    EXPECT_EQ(panel->tabs()->countOf(DamageView::top), 0);
    EXPECT_FALSE(panel->tapHint()->isVisible());
    // A row is built from the kind, the view and, after a dash, the note.
    EXPECT_EQ(panel->markerList()->rowTexts(),
              QStringList{QStringLiteral("Wgniecenie · Lewa strona — wgniecenie tylnych drzwi")});
}

TEST_F(DamageMapPanelTest, CancellingTheEditorAddsNothingAndABlankNoteIsStoredAsNone)
{
    open();
    // No tab is pressed here, so the marker lands on the view the panel starts with, the top one,
    // as the row text at the end shows.
    tapDrawing(0.5, 0.5);
    QTRY_VERIFY(editor());
    click(QStringLiteral("damageCancelButton"));
    QTRY_VERIFY(!editor());
    QTest::qWait(50);  // a cancelled marker is not written later either
    EXPECT_TRUE(stored().empty());

    tapDrawing(0.5, 0.5);
    QTRY_VERIFY(editor());
    QTest::keyClicks(editor()->noteField(), QStringLiteral("   "));
    click(QStringLiteral("damageSaveButton"));
    QTRY_COMPARE(panel->markers().size(), 1u);
    // Trimming leaves nothing of the three spaces, and that is stored as no note rather than as an
    // empty one. The row then has no dash part.
    EXPECT_FALSE(stored().at(0).note().has_value());
    EXPECT_EQ(panel->markerList()->rowTexts(), QStringList{QStringLiteral("Rysa · Z góry")});
}

TEST_F(DamageMapPanelTest, APinOpensTheEditorToCorrectOrDeleteItsMarker)
{
    // The note equals the text of a preset on the top view, and that is enough for its chip to
    // show as selected once the panel has loaded.
    addStored(DamageView::top, DamageKind::scratch, 0.5, 0.58,
              QStringLiteral("Wgniecenie na dachu"));
    open();
    QTRY_COMPARE(panel->diagram()->pins().size(), 1);
    QTRY_VERIFY(presetChipStates().contains(QStringLiteral("+Wgniecenie na dachu")));

    QTest::mouseClick(panel->diagram()->pins().at(0), Qt::LeftButton);
    QTRY_VERIFY(editor());
    // The title and the filled-in note show that the dialog works on the pin's marker and does not
    // start a new one.
    EXPECT_EQ(editor()->titleLabel()->text(), QStringLiteral("Popraw uszkodzenie"));
    EXPECT_EQ(editor()->noteField()->text(), QStringLiteral("Wgniecenie na dachu"));
    EXPECT_EQ(editor()->saveButton()->text(), QStringLiteral("Zapisz"));
    shot(QStringLiteral("damage-editor-existing"));
    click(QStringLiteral("damageKindChip_missing"));
    editor()->noteField()->setText(QStringLiteral("brak anteny"));
    click(QStringLiteral("damageSaveButton"));
    // The write may finish after the click has returned, so the stored kind is polled. The
    // position is not part of the edit: x is still exactly 0.5.
    QTRY_VERIFY(stored().at(0).kind() == DamageKind::missing);
    EXPECT_EQ(stored().at(0).note(), std::optional<QString>(QStringLiteral("brak anteny")));
    EXPECT_EQ(stored().at(0).x(), 0.5);
    // The note no longer names the preset: its chip is unselected.
    QTRY_VERIFY(presetChipStates().contains(QStringLiteral("-Wgniecenie na dachu")));

    // Deleting from a row of the list.
    QTRY_COMPARE(panel->markerList()->rowTexts().size(), 1);
    QTest::mouseClick(navigator->findChild<QAbstractButton*>(QStringLiteral("damageMarkerRow")),
                      Qt::LeftButton);
    // The delete button is null for a new marker, so this wait also proves that the row opened an
    // existing one.
    QTRY_VERIFY(editor() && editor()->deleteButton());
    click(QStringLiteral("damageDeleteButton"));
    QTRY_VERIFY(stored().empty());
    QTRY_COMPARE(panel->diagram()->pins().size(), 0);
    EXPECT_EQ(panel->tabs()->countOf(DamageView::top), 0);
    EXPECT_TRUE(panel->tapHint()->isVisible());
    // Deleting only flags the row. It stays in the table with is_deleted set to 1, while stored()
    // and the panel no longer return it.
    EXPECT_EQ(rows("SELECT is_deleted FROM damage_markers"), QStringList{"1"});
}

TEST_F(DamageMapPanelTest, PresetChipsAddAndRemoveTheirMarkerOnTheSelectedView)
{
    open();
    // The chips belong to the selected view, so the tab has to be changed before they are read or
    // pressed.
    click(QStringLiteral("damageViewTab_right"));
    EXPECT_FALSE(panel->presets()->isExpanded());
    click(QStringLiteral("damagePresetsToggle"));
    ASSERT_TRUE(panel->presets()->isExpanded());
    ASSERT_EQ(panel->presets()->chips().size(), 5);

    // A chip stores its marker at once with the kind, point and note of the preset; no editor
    // opens in between.
    QTest::mouseClick(panel->presets()->chips().at(0), Qt::LeftButton);
    QTRY_COMPARE(stored().size(), 1u);
    const DamageMarker m = stored().at(0);
    EXPECT_EQ(m.view(), DamageView::right);
    EXPECT_EQ(m.kind(), DamageKind::chip);
    EXPECT_NEAR(m.x(), 0.18, 1e-9);
    EXPECT_EQ(m.y(), 0.65);
    EXPECT_EQ(m.note(), std::optional<QString>(QStringLiteral("Otarta felga przednia")));
    QTRY_VERIFY(presetChipStates().at(0) == QStringLiteral("+Otarta felga przednia"));

    // The same note on another view does not select the chip there.
    click(QStringLiteral("damageViewTab_left"));
    // The left view has a chip with the same text, but a chip is selected only when both the view
    // and the note match.
    EXPECT_EQ(presetChipStates().at(0), QStringLiteral("-Otarta felga przednia"));
    click(QStringLiteral("damageViewTab_right"));

    // A second marker with the preset's note, then pressing the chip removes the first only.
    addStored(DamageView::right, DamageKind::scratch, 0.3, 0.3,
              QStringLiteral("Otarta felga przednia"));
    // The panel has to know both markers before the press, or the press would act on a list that
    // still holds one.
    QTRY_COMPARE(panel->markers().size(), 2u);
    QTest::mouseClick(panel->presets()->chips().at(0), Qt::LeftButton);
    QTRY_COMPARE(stored().size(), 1u);
    // What remains is the scratch at (0.3, 0.3), not a marker of the preset's own kind, and yet
    // the chip stays selected below. Kind and position play no part in the match.
    EXPECT_EQ(stored().at(0).kind(), DamageKind::scratch);
    QTRY_VERIFY(presetChipStates().at(0) == QStringLiteral("+Otarta felga przednia"));
}

TEST_F(DamageMapPanelTest, ASecondPressOnAPresetWhileItIsBeingAddedAddsNothing)
{
    open();
    click(QStringLiteral("damagePresetsToggle"));
    ChoiceChip* chip = panel->presets()->chips().at(1);
    const QString note = chip->text();
    // Three presses before any write has come back: one by the mouse, two by keys.
    QTest::mouseClick(chip, Qt::LeftButton);
    chip->setFocus();
    // The panel has not seen the first marker yet, so without a hold on the preset this press and
    // the next would each add another copy.
    QTest::keyClick(chip, Qt::Key_Space);
    QTest::keyClick(chip, Qt::Key_Space);
    QTRY_COMPARE(panel->markers().size(), 1u);
    // One marker in the panel may be just the first write to arrive, so the stored count is read
    // only after a pause.
    QTest::qWait(100);  // the three writes have all landed
    EXPECT_EQ(stored().size(), 1u);
    QTRY_VERIFY(presetChipStates().at(1) == QStringLiteral("+") + note);

    // Once shown, a press removes it, and the next one adds it again.
    QTest::mouseClick(panel->presets()->chips().at(1), Qt::LeftButton);
    QTRY_COMPARE(panel->markers().size(), 0u);
    // Shows that the hold ends once the marker has been shown. If it stayed, this press would do
    // nothing and the count would remain 0.
    QTest::mouseClick(panel->presets()->chips().at(1), Qt::LeftButton);
    QTRY_COMPARE(panel->markers().size(), 1u);
    EXPECT_EQ(stored().size(), 1u);
    // Another preset is not held back by the first.
    QTest::mouseClick(panel->presets()->chips().at(2), Qt::LeftButton);
    QTRY_COMPARE(panel->markers().size(), 2u);
}

TEST_F(DamageMapPanelTest, TheNoteTakesNoMoreThanIsStoredSoNothingIsRefusedAfterTheSheetCloses)
{
    open();
    tapDrawing(0.5, 0.5);
    QTRY_VERIFY(editor());
    QLineEdit* note = editor()->noteField();
    // Goes in as one insert, which leaves room for a single character under the limit of 5000. Of
    // the three keys that follow, x fits and y and z are dropped.
    note->insert(QString(4999, u'r'));
    QTest::keyClicks(note, QStringLiteral("xyz"));
    EXPECT_EQ(note->text(), QString(4999, u'r') + u'x');
    auto* counter = editor()->findChild<QLabel*>(QStringLiteral("damageNoteCount"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text(), QStringLiteral("5000 / 5000"));
    click(QStringLiteral("damageSaveButton"));
    QTRY_COMPARE(panel->markers().size(), 1u);
    EXPECT_EQ(stored().at(0).note(), std::optional<QString>(QString(4999, u'r') + u'x'));
    // No message means that the repository took all 5000 characters, so the field does not allow
    // more than can be stored.
    EXPECT_TRUE(snackbar().isEmpty());
}

TEST_F(DamageMapPanelTest, TheFortyFirstMarkerIsRefusedWithTheRepositorysMessage)
{
    for (int i = 0; i < 40; ++i) {
        // Fills the protocol to its limit. The markers lie at a height of 0.5 with x from 0 to
        // 0.39, which keeps the later tap at (0.9, 0.9) clear of the pins; on a pin it would open
        // that marker instead.
        addStored(DamageView::top, DamageKind::scratch, 0.01 * i, 0.5);
    }
    open();
    QTRY_COMPARE(panel->markers().size(), 40u);
    EXPECT_EQ(panel->tabs()->countOf(DamageView::top), 40);

    tapDrawing(0.9, 0.9);
    QTRY_VERIFY(editor());
    click(QStringLiteral("damageSaveButton"));
    // The editor opens as usual at 40 markers. The limit applies when the new one is saved, and
    // the refusal arrives as a snack bar.
    QTRY_COMPARE(
        snackbar(),
        QStringLiteral("Na jednym protokole można zaznaczyć najwyżej 40 uszkodzeń. Jeśli "
                       "auto jest w gorszym stanie, opisz resztę w uwagach i dołóż zdjęcia."));
    EXPECT_EQ(stored().size(), 40u);

    // After deleting one, a preset goes in.
    test::await(services->damageMarkers.deleteMarker(stored().at(0).id()));
    // This marker was deleted without the panel's doing, so the wait shows that the panel follows
    // outside changes. With 39 left there is room for one more.
    QTRY_COMPARE(panel->markers().size(), 39u);
    click(QStringLiteral("damagePresetsToggle"));
    QTest::mouseClick(panel->presets()->chips().at(0), Qt::LeftButton);
    QTRY_COMPARE(stored().size(), 40u);
}

TEST_F(DamageMapPanelTest, AClosedProtocolRefusesChangesInASnackBar)
{
    const DamageMarker m = addStored(DamageView::front, DamageKind::crack, 0.15, 0.55);
    open();
    click(QStringLiteral("damageViewTab_front"));
    QTRY_COMPARE(panel->diagram()->pins().size(), 1);
    // The status is changed directly in the table, so the pin still opens its editor and the
    // refusal comes only when the delete is tried.
    execute(QStringLiteral("UPDATE protocols SET status = 'finalized'"));
    QTest::mouseClick(panel->diagram()->pins().at(0), Qt::LeftButton);
    QTRY_VERIFY(editor());
    click(QStringLiteral("damageDeleteButton"));
    QTRY_COMPARE(snackbar(), QStringLiteral("Protokół jest zamknięty — schematu uszkodzeń nie "
                                            "można już zmienić. Do poprawki zamkniętego "
                                            "dokumentu służy korekta."));
    // The refused delete must leave the marker in place.
    EXPECT_FALSE(stored().empty());
    Q_UNUSED(m);
}

TEST_F(DamageMapPanelTest, IssueMarkersAreGreyLetTapsThroughAndAreNotCounted)
{
    // Stored only to get a complete DamageMarker. After the delete the value is still in hand but
    // the draft has no marker, so the panel knows of it solely through the list passed to open().
    const DamageMarker issueMarker = addStored(DamageView::rear, DamageKind::crack, 0.2, 0.5);
    // Markers of another protocol stand for the handover's.
    test::await(services->damageMarkers.deleteMarker(issueMarker.id()));
    open({issueMarker}, QStringLiteral("Było przy wydaniu (WYD/2026/0001-ABCDEF12)"));
    EXPECT_TRUE(panel->originLegend()->isVisible());
    EXPECT_EQ(navigator->findChild<QLabel*>(QStringLiteral("issueLegendLabel"))->text(),
              QStringLiteral("Było przy wydaniu (WYD/2026/0001-ABCDEF12)"));
    click(QStringLiteral("damageViewTab_rear"));
    ASSERT_EQ(panel->diagram()->pins().size(), 1);
    DamageMarkerPin* pin = panel->diagram()->pins().at(0);
    EXPECT_TRUE(pin->isFromIssue());
    EXPECT_EQ(pin->accessibleName(), QStringLiteral("Pęknięcie, z protokołu wydania"));
    // A marker from the handover is enough to hide the hint, although the tab count beside it
    // stays 0.
    EXPECT_FALSE(panel->tapHint()->isVisible());
    EXPECT_EQ(panel->tabs()->countOf(DamageView::rear), 0);

    // A tap on the grey pin is a tap on the drawing.
    QTest::mouseClick(pin, Qt::LeftButton);
    QTRY_VERIFY(editor());
    // The title for a new marker proves that the grey pin did not take the click. The click lands
    // in the middle of the pin, so the new marker gets nearly the same point, (0.2, 0.5).
    EXPECT_EQ(editor()->titleLabel()->text(), QStringLiteral("Co tu jest uszkodzone?"));
    click(QStringLiteral("damageSaveButton"));
    QTRY_COMPARE(panel->markers().size(), 1u);
    EXPECT_NEAR(panel->markers().at(0).x(), 0.2, 0.01);
    EXPECT_NEAR(panel->markers().at(0).y(), 0.5, 0.01);
    QTRY_COMPARE(panel->diagram()->pins().size(), 2);
    // Drawn in order: the handover's below, the protocol's on top.
    EXPECT_TRUE(panel->diagram()->pins().at(0)->isFromIssue());
    EXPECT_FALSE(panel->diagram()->pins().at(1)->isFromIssue());
}

TEST_F(DamageMapPanelTest, APlateIsDrawnOnTheFrontAndRearOnlyWhenTheNumberIsNotBlank)
{
    open();
    for (DamageView view : kDamageViews) {
        panel->selectView(view);
        // The number passed by open() is the same for every view, so here the view alone decides
        // whether there is a box.
        EXPECT_EQ(panel->diagram()->plateBox().has_value(),
                  view == DamageView::front || view == DamageView::rear);
    }
    panel->diagram()->setRegistration(QStringLiteral("   "));
    EXPECT_FALSE(panel->diagram()->plateBox());
}

TEST_F(DamageMapPanelTest, ANarrowCardShrinksTheDrawingAndPinsOnTheEdgeStayWhole)
{
    // Opposite corners are the hardest places: a pin centred on a corner reaches half its size
    // beyond the drawing on two sides.
    addStored(DamageView::left, DamageKind::scratch, 0, 0);
    addStored(DamageView::left, DamageKind::dent, 1, 1);
    open();
    click(QStringLiteral("damageViewTab_left"));
    navigator->resize(420, 800);
    // At its full height of 134 the left view is 134 * 3.273 = 438.6 wide. A width of 420 less the
    // margins of 24 on both sides leaves at most 372, so the drawing has to shrink.
    QTRY_VERIFY(panel->diagram()->drawingRect().width() < 438);
    const QRectF d = panel->diagram()->drawingRect();
    EXPECT_NEAR(d.width() / d.height(), damageViewAspectRatio(DamageView::left), 0.01);
    QTRY_COMPARE(panel->diagram()->pins().size(), 2);
    for (DamageMarkerPin* pin : panel->diagram()->pins()) {
        // The whole pin has to lie inside the diagram, since Qt clips a child widget at the edges
        // of its parent.
        EXPECT_TRUE(panel->diagram()->rect().contains(pin->geometry())) << pin->geometry().x();
    }
}

TEST_F(DamageMapPanelTest, ScreenshotsOfEveryViewWithItsPresetPins)
{
    open();
    for (DamageView view : kDamageViews) {
        // Together the presets make 27 markers, which is within the limit of 40, so a single draft
        // can hold them.
        for (const DamagePreset& preset : damagePresetsForView(view)) {
            addStored(view, preset.kind, preset.x, preset.y, preset.note);
        }
    }
    QTRY_COMPARE(panel->markers().size(), 27u);
    click(QStringLiteral("damagePresetsToggle"));
    for (DamageView view : kDamageViews) {
        panel->selectView(view);
        shot(QStringLiteral("damage-map-") + store::enumName(view));
    }
}

TEST_F(DamageMapPanelTest, TheSchemaShowsOnlyViewsWithMarkersAndTheLegend)
{
    // The schema gets its markers in the constructor and loads nothing, so its content can be
    // checked without waiting. Two empty lists give one sentence in place of the drawings.
    auto* empty = new DamageSchemaView({}, {}, std::nullopt, std::nullopt);
    host(empty);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("damageSchemaEmpty")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("damageSchemaEmpty"))->text(),
              QStringLiteral("Na tym protokole nie zaznaczono żadnych uszkodzeń."));

    const DamageMarker a = addStored(DamageView::front, DamageKind::crack, 0.15, 0.55,
                                     QStringLiteral("Pęknięty reflektor lewy"));
    const DamageMarker b = addStored(DamageView::top, DamageKind::scratch, 0.5, 0.03);
    const DamageMarker c =
        addStored(DamageView::left, DamageKind::dent, 0.0, 1.0, QStringLiteral("próg"));
    // The lists are shown together: the top view appears only because of the marker in the second
    // list.
    auto* schema = new DamageSchemaView({a, c}, {b}, std::nullopt, QStringLiteral("WX 12345"));
    host(schema);
    QStringList shown;
    for (QLabel* label : schema->findChildren<QLabel*>(QStringLiteral("damageSchemaViewLabel"))) {
        shown << label->text();
    }
    // Views keep a fixed order, not that of the markers, which were passed as front, left and top.
    // The right and rear views have no marker and are left out.
    EXPECT_EQ(shown, QStringList({"Z góry", "Lewa strona", "Przód"}));
    EXPECT_TRUE(navigator->findChild<QWidget*>(QStringLiteral("markerOriginLegend")));
    // The first line explains only the letters in use, including the scratch from the second list.
    // After it comes one line for each marker with a note, so the scratch has none, and front
    // stands before left as in the list passed in.
    EXPECT_EQ(schema->findChild<DamageLegend*>()->lines(),
              QStringList({"R — Rysa   ·   W — Wgniecenie   ·   P — Pęknięcie",
                           "P · Przód — Pęknięty reflektor lewy", "W · Lewa strona — próg"}));
    // No actions: no pin reacts to the pointer.
    for (DamageMarkerPin* pin : schema->findChildren<DamageMarkerPin*>()) {
        EXPECT_TRUE(pin->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    for (DamageDiagram* diagram : schema->findChildren<DamageDiagram*>()) {
        for (DamageMarkerPin* pin : diagram->pins()) {
            // One marker sits at (0, 1), the bottom left corner, so the schema needs the same room
            // around its drawings as the panel does.
            EXPECT_TRUE(diagram->rect().contains(pin->geometry()));
        }
    }
    shot(QStringLiteral("damage-schema"));
}
