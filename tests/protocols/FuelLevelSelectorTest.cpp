/*
 * Tests the fuel selector as a live widget tied to a text field. The field holds the level: taps,
 * drags and chips write a level text into it, and the gauge, the pill and the five chips show
 * whatever it says, also when the text is set from outside. The tests therefore act through the
 * mouse or the field and then check that text and display agree.
 */
#include "protocols/core/FuelLevel.h"
#include "protocols/ui/ChoiceChip.h"
#include "protocols/ui/FuelLevelSelector.h"
#include "support/PageFixture.h"
#include "views/widgets/StatusPill.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace welmora;
using namespace welmora::protocols;

namespace {

class FuelLevelSelectorTest : public test::PageFixture {
protected:
    // The width applies to the box around the selector, not to the page. A second call builds a
    // new page and points field and selector at it, so pointers taken from the earlier page should
    // not be kept.
    void open(const QString& text, int width = 520)
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        field = new QLineEdit(page);
        field->setText(text);
        auto* box = new QWidget(page);
        box->setFixedWidth(width);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        selector = new FuelLevelSelector(field, box);
        inner->addWidget(selector);
        column->addWidget(field);
        column->addWidget(box);
        column->addStretch(1);
        host(page);
    }

    // Returns a list rather than one name, so that two chips selected at once would fail a
    // comparison.
    QStringList selectedChips() const
    {
        QStringList names;
        for (int i = 0; i < 5; ++i) {
            if (selector->chip(i)->isSelected()) {
                names << selector->chip(i)->text();
            }
        }
        return names;
    }

    // Uses the gauge's present width, so call it after open(). The point is rounded to whole
    // pixels, which is why the tests pick fractions well away from the midpoint between two
    // levels.
    QPoint onGauge(double fraction) const
    {
        const FuelGaugeGeometry g(selector->gauge()->width());
        return g.pointAt(fraction, g.radius).toPoint();
    }

    QLineEdit* field = nullptr;
    FuelLevelSelector* selector = nullptr;
};

}  // namespace

TEST_F(FuelLevelSelectorTest, ATextThatIsNoLevelShowsNoLevelUntilATapSetsOne)
{
    open(QStringLiteral("prawie pełny"));
    // No fraction at all, which differs from the 0.0 of an empty tank.
    EXPECT_FALSE(selector->gauge()->fraction());
    EXPECT_FALSE(selector->pill()->isVisible());
    EXPECT_TRUE(selectedChips().isEmpty());
    shot(QStringLiteral("fuel-unknown"));

    QSignalSpy changes(field, &QLineEdit::textChanged);
    QTest::mouseClick(selector->gauge(), Qt::LeftButton, {}, onGauge(0.76));
    EXPECT_EQ(field->text(), QStringLiteral("3/4"));
    // The press and release of one click change the text once. 0.76 snaps to 0.75.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(selector->gauge()->fraction(), 0.75);
    EXPECT_TRUE(selector->pill()->isVisible());
    EXPECT_EQ(selector->pill()->text(), QStringLiteral("75% · 3/4"));
    EXPECT_EQ(selector->pill()->tone(), store::StatusTone::success);
    EXPECT_EQ(selectedChips(), QStringList{QStringLiteral("3/4")});
    shot(QStringLiteral("fuel-three-quarters"));
}

TEST_F(FuelLevelSelectorTest, DraggingAlongTheArcFollowsThePointerAndChipsSetTheirLevel)
{
    open(QString());
    QWidget* gauge = selector->gauge();
    QTest::mousePress(gauge, Qt::LeftButton, {}, onGauge(0.9));
    EXPECT_EQ(field->text(), QStringLiteral("Pełny"));
    // Built by hand to carry the left button as held, which makes it a drag. 0.3 is nearer to 0.25
    // than to 0.5.
    QMouseEvent move(QEvent::MouseMove, QPointF(onGauge(0.3)),
                     gauge->mapToGlobal(QPointF(onGauge(0.3))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(gauge, &move);
    EXPECT_EQ(field->text(), QStringLiteral("1/4"));
    QTest::mouseRelease(gauge, Qt::LeftButton, {}, onGauge(0.3));
    // Left of the arc's end, below the end line: empty.
    QTest::mouseClick(gauge, Qt::LeftButton, {}, QPoint(1, gauge->height() - 1));
    EXPECT_EQ(field->text(), QStringLiteral("Pusty"));
    EXPECT_EQ(selector->gauge()->fraction(), 0.0);
    EXPECT_EQ(selector->pill()->tone(), store::StatusTone::danger);
    shot(QStringLiteral("fuel-empty"));

    // Chips are indexed from empty to full, so index 2 is the half.
    QTest::mouseClick(selector->chip(2), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("1/2"));
    EXPECT_EQ(selector->pill()->tone(), store::StatusTone::warning);
    EXPECT_EQ(selectedChips(), QStringList{QStringLiteral("1/2")});
}

TEST_F(FuelLevelSelectorTest, SpacesAroundAStoredTextCountAsThatLevel)
{
    open(QStringLiteral("  Pełny "));
    EXPECT_EQ(selector->gauge()->fraction(), 1.0);
    EXPECT_EQ(selector->pill()->text(), QStringLiteral("100% · Pełny"));
    EXPECT_EQ(selectedChips(), QStringList{QStringLiteral("Pełny")});
    // Typing elsewhere is shown at once.
    field->setText(QStringLiteral("1/4"));
    EXPECT_EQ(selector->gauge()->fraction(), 0.25);
}

TEST_F(FuelLevelSelectorTest, TheGaugeKeepsItsDialWithinNarrowAndWideWidths)
{
    for (int width : {90, 1000}) {
        open(QStringLiteral("1/2"), width);
        const FuelGaugeGeometry g(selector->gauge()->width());
        EXPECT_EQ(selector->gauge()->height(), int(std::ceil(g.height)));
        // The half chord is half of the width less 24, held between 40 and 250: 90 would give 33
        // and is raised, 1000 would give 488 and is lowered.
        EXPECT_DOUBLE_EQ(g.halfChord, width < 104 ? 40 : 250);
        shot(QStringLiteral("fuel-width-%1").arg(width));
    }
}
