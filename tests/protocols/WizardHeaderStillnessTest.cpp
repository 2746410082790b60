#include "protocols/ui/ProtocolWizard.h"
#include "support/WizardFixture.h"
#include "views/async/Spawn.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace welmora;
using protocols::ProtocolWizard;
using test::waitUntil;

namespace {

class WizardHeaderStillnessTest : public test::WizardFixture {
protected:
    void SetUp() override { base = host(new QWidget); }

    ProtocolWizard* wizard() const { return navigator->findChild<ProtocolWizard*>(); }

    // Where the header ends and the step's content begins.
    int headerBottom() const
    {
        const QWidget* header = find<QWidget>(QStringLiteral("wizardHeader"));
        return header->mapTo(navigator.get(), QPoint(0, header->height())).y();
    }

    QWidget* base = nullptr;
};

// The plate appears once a vehicle is chosen and the chips once the mileage
// is typed; the header keeps its height through both, so the step below does
// not jump.
TEST_F(WizardHeaderStillnessTest, TheHeaderKeepsItsHeightWhenThePlateAndTheChipsAppear)
{
    views::spawn(base, services->protocolEntrances().openIssueWizard(base));
    ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr; }));
    QCoreApplication::processEvents();
    const int empty = headerBottom();

    const store::Client client = addClient();
    const store::Vehicle vehicle = addVehicle();
    wizard()->state().chooseClient(client);
    wizard()->state().chooseVehicle(vehicle);
    ASSERT_TRUE(waitUntil(
        [&] { return navigator->findChild<QWidget*>(QStringLiteral("wizardPlate")) != nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(headerBottom(), empty) << "with the plate";

    click(QStringLiteral("wizardNext"));
    ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(headerBottom(), empty) << "on the next step";
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("mileageField")), QStringLiteral("12500"));
    ASSERT_TRUE(waitUntil(
        [&] { return navigator->findChild<QWidget*>(QStringLiteral("wizardChip")) != nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(headerBottom(), empty) << "with the chips";
}

}  // namespace
